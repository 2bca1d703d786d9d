// The processor time this process has used so far, user and system, in seconds: the measure
// of a wait that must sleep rather than spin, on either system.
#pragma once

double process_cpu_seconds();
