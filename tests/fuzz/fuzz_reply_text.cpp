// The device reply lookups without a window: keyed values, the resolution codes, received
// pieces and the gathering of a network cycle's replies.
#include "fuzz_support.h"

#include "device/reply_text.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace {

// Keys the reply parsing looks up; an input whose first byte is past the table brings its
// own key, up to its first zero byte.
const std::array<const char *, 16> reply_keys = {"**C",
                                                 "Current KM Control: ",
                                                 "**U",
                                                 "Current USB Control: ",
                                                 "**M",
                                                 "Current USB Control ",
                                                 "Buzzer: ",
                                                 "Current Hotkey Trigger: ",
                                                 "KM Port Limit: ",
                                                 "KM Cursor Rolling: ",
                                                 "KM tracking mode: ",
                                                 "C1\t",
                                                 "C4\t",
                                                 "01B",
                                                 "04B",
                                                 "Channels resolution:"};

void check_value(const std::string &key, const std::string &text)
{
    const std::string value = value_after_key(key, text);
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        if (!value.empty())
            __builtin_trap();
        return;
    }
    // The value is the rest of the key's line: it stands right after the key and ends at
    // a line feed or at the end of the text, one carriage return before either left out.
    std::size_t end = at + key.size() + value.size();
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (value.find('\n') != std::string::npos ||
        text.compare(at + key.size(), value.size(), value) != 0 ||
        (end < text.size() && text[end] != '\n'))
        __builtin_trap();
}

void check_resolutions(const std::string &text)
{
    std::vector<std::string> selections;
    try {
        selections = resolution_selections(text);
    } catch (const std::out_of_range &) {
        const std::size_t at = text.find("Channels resolution:");
        // Only a missing entry or nothing after it is refused.
        if (at != std::string::npos && at + 20 < text.size())
            __builtin_trap();
        return;
    }
    if (selections.size() > 4)
        __builtin_trap();
    for (const std::string &number : selections) {
        // One digit, or "1" and the character below a custom code's digit.
        if (number.empty() || number.size() > 2 ||
            (number.size() == 1 && (number[0] < '0' || number[0] > '9')) ||
            (number.size() == 2 && number[0] != '1'))
            __builtin_trap();
    }
}

void check_network_cycle(const std::vector<Fuzz_record> &records)
{
    NetworkReplies replies;
    std::string all;
    std::size_t largest = 0;
    for (const Fuzz_record &record : records) {
        replies.add(record.bytes.toStdString());
        all += record.bytes.toStdString();
        largest = std::max(largest, std::size_t(record.bytes.size()));
        if (replies.empty() != all.empty())
            __builtin_trap();
    }
    // The datagrams in order, as far as the bound takes them; it stays bounded.
    const std::string &text = replies.text();
    if (all.compare(0, text.size(), text) != 0 || text.size() > 64 * 1024 + largest)
        __builtin_trap();
    if (replies.complete() &&
        (!replies.settings_complete() || !replies.layout_complete() ||
         text.find("//FF") == std::string::npos || text.find('\n') == std::string::npos))
        __builtin_trap();
    replies.clear();
    if (!replies.empty() || replies.complete())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string key;
    std::string text;
    if (data[0] < reply_keys.size()) {
        key = reply_keys[data[0]];
        text = input;
    } else {
        const std::size_t zero = input.find('\0');
        key = input.substr(0, zero);
        text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    }
    check_value(key, text);
    check_resolutions(text);

    const QString piece = piece_from_bytes(QByteArray::fromStdString(text));
    if (piece.contains(QChar(u'\0')) || piece.size() > qsizetype(text.size()))
        __builtin_trap();

    check_network_cycle(split_records(data + 1, size - 1));
    return 0;
}
