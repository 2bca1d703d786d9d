#include "device/reply_text.h"

#include <QByteArrayView>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::size_t resolution_codes_length = 12;
constexpr std::size_t resolution_lists = 4;

// A device that keeps talking while a cycle waits must not grow its text without bound.
constexpr std::size_t network_cycle_limit = 64 * 1024;

// The lines of the settings reply; a device may leave out the marker before them.
const std::array<const char *, 9> settings_keys = {
    reply_key::port_limit,      reply_key::cursor_rolling,  reply_key::mouse_mode,
    reply_key::custom_slots[0], reply_key::custom_slots[1], reply_key::custom_slots[2],
    reply_key::custom_slots[3], reply_key::resolutions,     reply_key::buzzer};
const std::array<const char *, 4> other_reply_keys = {reply_key::hotkey, reply_key::km_control,
                                                      reply_key::usb_control, reply_key::layout};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The key occurs and the line it is on has ended.
bool line_complete(const std::string &text, const char *key)
{
    const std::size_t at = text.find(key);
    return at != std::string::npos && text.find('\n', at) != std::string::npos;
}

template <std::size_t N>
bool all_lines_complete(const std::string &text, const std::array<const char *, N> &keys)
{
    return std::all_of(keys.begin(), keys.end(),
                       [&](const char *key) { return line_complete(text, key); });
}

} // namespace

bool carries_key(const std::string &text, const char *key)
{
    return text.find(key) != std::string::npos;
}

std::string value_after_key(const std::string &key, const std::string &text)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + key.size();
    std::size_t end = std::min(text.find('\n', begin), text.size());
    if (end > begin && text[end - 1] == '\r')
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> resolution_selections(const std::string &settings_text)
{
    const std::string key = reply_key::resolutions;
    const std::size_t at = settings_text.find(key);
    if (at == std::string::npos)
        throw std::out_of_range("Channels resolution: missing");
    const std::string rest = settings_text.substr(at + key.size());
    if (rest.empty())
        throw std::out_of_range("Channels resolution: empty");
    // The first character after the key is the separator before the first code.
    const std::string codes = rest.substr(1, resolution_codes_length);

    std::vector<std::string> selections;
    std::size_t pos = 0;
    while (selections.size() < resolution_lists && pos < codes.size()) {
        const char c = codes[pos];
        if (is_digit(c)) {
            selections.push_back(std::string(1, c));
            pos += 2;
        } else if (c == 'C' && pos + 1 < codes.size()) {
            // Cn selects the custom entry at index 8 + n, that is number "1" (n - 1).
            selections.push_back(std::string{'1', static_cast<char>(codes[pos + 1] - 1)});
            pos += 2;
        } else {
            pos += 1;
        }
    }
    return selections;
}

QString piece_from_bytes(const QByteArray &bytes)
{
    const qsizetype length = qstrnlen(bytes.constData(), bytes.size());
    return QString::fromUtf8(QByteArrayView(bytes.constData(), length));
}

bool carries_settings_reply(const std::string &text)
{
    return carries_key(text, reply_key::settings_marker) ||
           std::any_of(settings_keys.begin(), settings_keys.end(),
                       [&](const char *key) { return carries_key(text, key); });
}

void NetworkReplies::add(const std::string &datagram)
{
    if (all.size() < network_cycle_limit)
        all += datagram;
}

void NetworkReplies::clear()
{
    all.clear();
}

bool NetworkReplies::settings_complete() const
{
    return all_lines_complete(all, settings_keys);
}

bool NetworkReplies::layout_complete() const
{
    return line_complete(all, reply_key::layout);
}

bool NetworkReplies::complete() const
{
    return settings_complete() && all_lines_complete(all, other_reply_keys);
}
