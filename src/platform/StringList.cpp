/*
 * Keeps strings in a QStringList in insertion order; Get rejects indexes outside 0..Count-1, and
 * IndexOf scans from the front comparing case-insensitively.
 */
#include "StringList.h"

#include <string>

namespace peltaro {

int TStringList::Add(const QString &Text)
{
    FItems.append(Text);
    // Add only appends, so the new entry is always the last one.
    return Count() - 1;
}

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

const QString &TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return FItems[Index];
}

int TStringList::IndexOf(const QString &Text) const
{
    for (int I = 0; I < Count(); ++I)
        if (FItems[I].compare(Text, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

} // namespace peltaro
