#include "device/mouse_text.h"

#include "device/reply_text.h"

#include <algorithm>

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
