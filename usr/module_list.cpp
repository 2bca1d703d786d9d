#include "usr/module_list.h"

#include <QSet>

#include <algorithm>

namespace usr {

QList<Module_entry> unique_module_entries(const QList<Module_entry> &received)
{
    QList<Module_entry> kept;
    QSet<QString> seen;
    for (auto it = received.crbegin(); it != received.crend(); ++it) {
        if (seen.contains(it->label))
            continue;
        seen.insert(it->label);
        kept.append(*it);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace usr
