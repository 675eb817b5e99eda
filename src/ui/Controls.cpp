/*
 * Small widget helpers: one selects a combo box item without firing its handlers, one lifts a line
 * edit's length limit, and one moves a shown window back onto its screen's free area.
 */
#include "Controls.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QWidget>

#include <limits>

namespace peltaro {

void SelectItem(QComboBox *Box, int Index)
{
    const QSignalBlocker Quiet(Box);
    Box->setCurrentIndex(Index >= 0 && Index < Box->count() ? Index : -1);
}

void KeepWholeText(QLineEdit *Edit) { Edit->setMaxLength(std::numeric_limits<int>::max()); }

void KeepWithinScreen(QWidget *Window)
{
    if (!Window->isVisible())
        return;  // placed when it is shown
    const QRect Frame = Window->frameGeometry();
    const QScreen *Screen = QGuiApplication::screenAt(Frame.center());
    if (Screen == nullptr)
        Screen = Window->screen();
    if (Screen == nullptr)
        return;
    const QRect Area = Screen->availableGeometry();
    QPoint Shift;
    if (Frame.right() > Area.right())
        Shift.setX(Area.right() - Frame.right());
    // The left and top checks run second and override the first, so an oversized window keeps its
    // top-left corner: a frame from 100 to 2100 on an area from 0 to 1919 first gets a shift of
    // -181, then -100, which puts its left edge at 0.
    if (Frame.left() + Shift.x() < Area.left())
        Shift.setX(Area.left() - Frame.left());
    if (Frame.bottom() > Area.bottom())
        Shift.setY(Area.bottom() - Frame.bottom());
    if (Frame.top() + Shift.y() < Area.top())
        Shift.setY(Area.top() - Frame.top());
    if (!Shift.isNull())
        Window->move(Window->pos() + Shift);
}

} // namespace peltaro
