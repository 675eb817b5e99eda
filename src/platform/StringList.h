#pragma once
// An ordered list of strings that keeps insertion order, accepts duplicates and
// searches by name without regard to letter case (Unicode case folding, letter by letter).

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace peltaro {

class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStringList {
public:
    int Add(const QString &Text);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Throws EStringListError "List index out of bounds (%d)" outside 0..Count-1.
    const QString &Get(int Index) const;
    const QString &operator[](int Index) const { return Get(Index); }
    // First entry equal to Text ignoring letter case, or -1.
    int IndexOf(const QString &Text) const;
    void Clear() { FItems.clear(); }

private:
    void CheckIndex(int Index) const;
    QStringList FItems;
};

} // namespace peltaro
