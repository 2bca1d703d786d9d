#include "device/command_text.h"

std::string append_number(const std::string &prefix, int n)
{
    return prefix + std::to_string(n);
}
