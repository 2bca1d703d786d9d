#include "device/reply_text.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

const std::string resolution_key = "Channels resolution:";
constexpr std::size_t resolution_codes_length = 12;
constexpr std::size_t resolution_lists = 4;

// A device that keeps talking while a cycle waits must not grow its text without bound.
constexpr std::size_t network_cycle_limit = 64 * 1024;

// Keys that only the reply to each query carries. "Current KM Control: " is left out: the
// device also sends it on its own when the channel changes. The status reply writes
// "Current USB Control " without the colon of the change report.
const std::array<const char *, 6> settings_keys = {"//RL",
                                                   "KM Port Limit: ",
                                                   "KM Cursor Rolling: ",
                                                   "KM tracking mode: ",
                                                   "Channels resolution:",
                                                   "Buzzer: "};
const std::array<const char *, 2> status_keys = {"Current Hotkey Trigger: ",
                                                 "Current USB Control "};
const char *const layout_key = "//FF";

template <std::size_t N>
bool carries_any(const std::string &text, const std::array<const char *, N> &keys)
{
    return std::any_of(keys.begin(), keys.end(),
                       [&](const char *key) { return text.find(key) != std::string::npos; });
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string value_after_key(const std::string &key, const std::string &text)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + key.size();
    const std::size_t end = text.find('\n', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<std::string> resolution_selections(const std::string &settings_text)
{
    const std::size_t at = settings_text.find(resolution_key);
    if (at == std::string::npos)
        throw std::out_of_range("Channels resolution: missing");
    const std::string rest = settings_text.substr(at + resolution_key.size());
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

void NetworkReplies::add(const std::string &datagram)
{
    if (all.size() < network_cycle_limit)
        all += datagram;
    if (settings.empty() && carries_any(datagram, settings_keys))
        settings = datagram;
    if (status.empty() && carries_any(datagram, status_keys))
        status = datagram;
    if (layout.empty() && datagram.find(layout_key) != std::string::npos)
        layout = datagram;
}

void NetworkReplies::clear()
{
    *this = NetworkReplies();
}
