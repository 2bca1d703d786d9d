#include "device/mouse_text.h"

#include "device/device_settings.h"
#include "device/reply_text.h"

#include <algorithm>

namespace {

// The fixed-size buffers the device's firmware formats these commands into.
constexpr std::size_t movement_command_limit = 99;
constexpr std::size_t stored_command_limit = device_rules::stored_slot_limit;

std::string cut(std::string text, std::size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// Up to count bytes from pos; empty when the text ends before pos.
std::string part(const std::string &text, std::size_t pos, std::size_t count)
{
    return pos < text.size() ? text.substr(pos, count) : std::string();
}

} // namespace

CustomSettingFields custom_setting_fields(const QString &slot_text)
{
    CustomSettingFields fields;
    fields.x = slot_text.left(3);
    fields.y = slot_text.mid(4, 3);
    fields.name = slot_text.mid(8);
    fields.name.remove(u' ');
    fields.name.remove(u'\t');
    return fields;
}

std::string custom_movement_command(int slot_number, const std::string &x, const std::string &y,
                                    const std::string &name)
{
    return cut("//MM C" + std::to_string(slot_number) + ' ' + x + ' ' + y + ' ' + name + ' ',
               movement_command_limit);
}

std::string custom_item_name(const std::string &text, std::size_t offset)
{
    std::string name = text.substr(offset);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

std::string slot_text_in_reply(const std::string &reply, int n)
{
    const std::string value = value_after_key('C' + std::to_string(n) + '\t', reply);
    return value.empty() ? "0" : value;
}

std::string stored_custom_setting_command(int n, const std::string &slot_text,
                                          const std::string &name)
{
    const std::string command = "//MM C" + std::to_string(n) + ' ' + part(slot_text, 0, 3) + ' ' +
                                part(slot_text, 4, 3) + ' ' + name;
    return fold_spaces(cut(command, stored_command_limit));
}

std::string fold_spaces(const std::string &text)
{
    std::string folded;
    folded.reserve(text.size());
    for (char c : text) {
        if (c != ' ' || folded.empty() || folded.back() != ' ')
            folded += c;
    }
    return folded;
}

std::string resolution_command_text(char channel_digit, int index)
{
    return std::string("//CE ") + channel_digit + ' ' + std::to_string(index + 1);
}
