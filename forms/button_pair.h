// Two buttons of which one is enabled at a time, the one that would change the state they show.
#pragma once

class QPushButton;

// Enables one of a pair of buttons and disables the other; the focus goes along to the enabled
// one when the disabled one had it, instead of to the next control.
void swap_enabled(QPushButton *enabled, QPushButton *disabled);
