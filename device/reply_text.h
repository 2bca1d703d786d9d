// Text helpers of reply parsing and reception that need no widgets: the keyed-value
// lookup, the resolution codes, the received piece and the replies of a network cycle.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

// The value after the first occurrence of key in text, up to the next line feed; empty
// when the key does not occur.
std::string value_after_key(const std::string &key, const std::string &text);

// The combo-box numbers (index + 1, as text) that the "Channels resolution:" entry of a
// settings reply selects, in channel order, at most four. Throws std::out_of_range when the
// entry is missing or nothing follows it.
std::vector<std::string> resolution_selections(const std::string &settings_text);

// Received bytes as text: cut at the first zero byte, decoded as UTF-8.
QString piece_from_bytes(const QByteArray &bytes);

// The replies to one "//rl", "//??", "//BP" cycle over the network, gathered datagram by
// datagram. A datagram is taken as the reply to every query whose keys it carries, so three
// replies packed in one datagram and three datagrams of one reply each come out the same.
class NetworkReplies
{
public:
    void add(const std::string &datagram);
    void clear();
    bool empty() const { return all.empty(); }
    bool complete() const { return !settings.empty() && !status.empty() && !layout.empty(); }
    bool has_settings() const { return !settings.empty(); }

    // Each reply's own datagram; for a reply that never came in on its own, everything the
    // cycle received, so that the update finds its keys missing as the serial path would.
    std::string settings_text() const { return settings.empty() ? all : settings; }
    std::string status_text() const { return status.empty() ? all : status; }
    std::string layout_text() const { return layout.empty() ? all : layout; }

private:
    std::string all;
    std::string settings;
    std::string status;
    std::string layout;
};
