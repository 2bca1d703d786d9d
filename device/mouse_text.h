#pragma once

#include <QString>

#include <cstddef>
#include <string>

// Texts of the custom mouse movement settings; their commands are in device_commands.h. A
// slot text as the device reports it: X in characters 0-2, Y in 4-6, the name from 8 on.

struct CustomSettingFields
{
    QString x;
    QString y;
    QString name; // without spaces and tabs
};

// The edit fields of a slot text; fields the text is too short for stay empty.
CustomSettingFields custom_setting_fields(const QString &slot_text);

// The resolution list item for a slot text or a stored command: text from offset on, every
// space removed. Throws std::out_of_range when the text is shorter than offset, which the
// reply update relies on to retry a truncated reply.
std::string custom_item_name(const std::string &text, std::size_t offset);

// The rest of the line after "C<n>\t" in a settings reply; "0" when absent or empty, as
// every keyed lookup reads a missing value.
std::string slot_text_in_reply(const std::string &reply, int n);

// Every run of two or more spaces becomes one space.
std::string fold_spaces(const std::string &text);
