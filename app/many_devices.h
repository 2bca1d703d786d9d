#pragma once

// Command-line runs over the modules on the network: the list of those that answer the
// search, and one settings file applied to the devices behind several modules at once.

#include <QString>
#include <QStringList>

// One search as the module list makes it; prints a line per module that answered, in
// arrival order (address, name and MAC as 12 hex digits, tab-separated), or a JSON array of
// objects with those keys. Returns the exit code: 5 when no module answered.
int print_discovered_modules(bool json);

// Applies the file to the device behind every module given (every module that answers the
// search when addresses is empty), all at once, each through its own login and link, each
// read back and compared. Prints one line per module and a count on standard output and
// returns 0 when every device was applied and verified, else the largest failed code.
int apply_to_many_devices(const QStringList &addresses, const QString &username,
                          const QString &password, const QString &file);
