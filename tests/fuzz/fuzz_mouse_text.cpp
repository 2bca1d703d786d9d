// The custom mouse movement slot texts without a window: a settings reply's slot lines, the
// edit fields and list names they give, and the commands built from them.
#include "device/device_commands.h"
#include "device/mouse_text.h"

#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t name_offset = 8;

bool has_space_run(const std::string &text)
{
    return text.find("  ") != std::string::npos;
}

void check_slot(int n, const std::string &reply)
{
    const std::string slot = slot_text_in_reply(reply, n);
    if (slot.empty() || slot.find('\n') != std::string::npos)
        __builtin_trap();

    const CustomSettingFields fields = custom_setting_fields(QString::fromStdString(slot));
    if (fields.x.size() > 3 || fields.y.size() > 3 || fields.name.contains(u' ') ||
        fields.name.contains(u'\t'))
        __builtin_trap();

    std::string name;
    try {
        name = custom_item_name(slot, name_offset);
    } catch (const std::out_of_range &) {
        // Only a slot text too short to reach its name is refused.
        if (slot.size() >= name_offset)
            __builtin_trap();
    }
    if (name.find(' ') != std::string::npos)
        __builtin_trap();

    const std::string stored = custom_slot_command(n, slot, name);
    const std::string sent =
        custom_movement_command(n, fields.x.toStdString(), fields.y.toStdString(), name);
    const std::string prefix = "//MM C" + std::to_string(n) + ' ';
    if (stored.size() > 49 || has_space_run(stored) ||
        stored.compare(0, prefix.size(), prefix) != 0 || sent.size() > 99 ||
        sent.compare(0, prefix.size(), prefix) != 0)
        __builtin_trap();
}

} // namespace

// The first byte picks the slot (1 to 4); the rest is the settings reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string reply(reinterpret_cast<const char *>(data) + 1, size - 1);
    check_slot(data[0] % 4 + 1, reply);

    const std::string folded = fold_spaces(reply);
    if (has_space_run(folded) || fold_spaces(folded) != folded || folded.size() > reply.size())
        __builtin_trap();
    return 0;
}
