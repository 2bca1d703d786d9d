#pragma once

#include <string>

// The prefix followed by the plain decimal text of n: no padding, a minus sign when negative.
std::string append_number(const std::string &prefix, int n);
