#pragma once
// Small helpers for placing controls at fixed positions and sizes.

#include <QLabel>
#include <QString>

class QComboBox;
class QLineEdit;

namespace peltaro {

// A label named Name that sizes itself to its caption, from its top-left corner.
inline QLabel *NewLabel(QWidget *Parent, const char *Name, const QString &Caption, int Left, int Top)
{
    auto *Label = new QLabel(Caption, Parent);
    Label->setObjectName(QLatin1String(Name));
    Label->move(Left, Top);
    Label->adjustSize();
    return Label;
}

// A selection the program makes: a stored value that is not one of the list's items
// leaves the list without a selection, and no handler runs, as those answer the
// user's choices only.
void SelectItem(QComboBox *Box, int Index);

// A line edit showing a stored text keeps it whole: Qt's default limit of 32,767
// characters would cut a longer one (a hand-edited file's) at the next save, even untouched.
void KeepWholeText(QLineEdit *Edit);

// A shown window that has grown past the screen's free area (beside panels and docks)
// is moved left or up until it lies within it; where it is larger than the area, its
// top-left corner wins, so the title bar stays in reach.
void KeepWithinScreen(QWidget *Window);

} // namespace peltaro
