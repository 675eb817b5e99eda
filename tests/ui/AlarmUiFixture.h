#pragma once
// What the editor and the alarm list tests share: a private home with the program's
// folders and the generated pictures and sounds, a clock that stands still, message
// boxes answered by the test, the test sound output, and a way to act on a modal
// editor from inside its own loop.

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "Editor.h"
#include "Functions.h"
#include "ImageResource.h"
#include "SharedState.h"
#include "SystemTime.h"
#include "SystemTimeFixture.h"
#include "TestEnv.h"
#include "WaveOutTestDevice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace alarmui {

// Monday, 14 December 2026, 09:00:00.
inline peltaro::SYSTEMTIME Monday9() { return MakeSystemTime(2026, 12, 14, 9, 0, 0, 0, 1); }

struct ShownBox {
    QString Text;
    peltaro::UINT Flags;
};

class AlarmUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSharedState();
        peltaro::InitPaths();
        peltaro::ResourcePath = QStringLiteral(PELTARO_RESOURCE_DIR "/");
        if (peltaro::ImageNew == nullptr)
            peltaro::LoadImages();  // kept for the whole run, as in the program
        peltaro::SoundList.Add(QStringLiteral("Rain"));
        for (int H = 0; H < 24; ++H)
            peltaro::HourNames[static_cast<std::size_t>(H)] = QStringLiteral("h%1").arg(H);
        const char *Days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
        for (int D = 0; D < 7; ++D)
            peltaro::DayNames[static_cast<std::size_t>(D)] = QLatin1String(Days[D]);
        Clock = Monday9();
        peltaro::SetLocalTimeHook([this](peltaro::SYSTEMTIME &T) { T = Clock; });
        peltaro::SetMsgBoxHook([this](const QString &Text, peltaro::UINT Flags) {
            Boxes.push_back({Text, Flags});
            if (OnBox)
                OnBox(Text);
            if (Answers.empty())
                return peltaro::IDOK;
            const int Answer = Answers.front();
            Answers.pop_front();
            return Answer;
        });
    }

    void TearDown() override
    {
        Context.reset();
        peltaro::SetMsgBoxHook({});
        peltaro::SetLocalTimeHook({});
        ResetSharedState();
        QCoreApplication::sendPostedEvents();
    }

    // An alarm in AlarmList, with its next time computed as the program would.
    peltaro::TPeltaro *AddAlarm(const QString &Name, int Repeat = peltaro::rmEveryDay, int Hour = 10, int Minute = 0)
    {
        auto *A = new peltaro::TPeltaro;
        A->m_Name = Name;
        A->m_Repeat = Repeat;
        A->m_Hour = Hour;
        A->m_Minute = Minute;
        A->m_Week[0] = true;
        A->m_Day[13] = true;
        A->m_Sound = true;
        A->m_SoundIndex = 1;
        A->m_SoundVolume = 40;
        A->m_Text = true;
        A->m_TextString = Name + QStringLiteral(" rings");
        A->ResetValues();
        peltaro::AlarmList.Add(A);
        return A;
    }

    // Runs Action on the modal editor as soon as a modal loop runs; Found tells
    // whether one was open then.
    void OnModalEditor(std::function<void(peltaro::TfrmEdit &)> Action)
    {
        EditorFound = false;
        Context = std::make_unique<QObject>();  // one waiting action at a time
        QTimer::singleShot(0, Context.get(), [this, Action = std::move(Action)] {
            auto *Editor = dynamic_cast<peltaro::TfrmEdit *>(QApplication::activeModalWidget());
            EditorFound = Editor != nullptr;
            if (Editor)
                Action(*Editor);
        });
    }

    TestHome Home;
    peltaro::TTestWaveOut Output;
    peltaro::SYSTEMTIME Clock;
    std::vector<ShownBox> Boxes;
    std::deque<int> Answers;
    std::function<void(const QString &Text)> OnBox;
    bool EditorFound = false;
    // Cancels a scheduled action that no modal loop picked up before the test ended.
    std::unique_ptr<QObject> Context = std::make_unique<QObject>();
};

// How a person picks an item from an open drop-down list.
enum class Pick {
    Mouse,  // a click on the item
    Enter,  // the arrow keys to the item, then Enter
};

// A user's choice in a drop-down list: the list is opened and the item picked, as a
// person does, so that the list itself decides what it tells its handlers.
inline void Choose(QComboBox *Box, int Index, Pick How = Pick::Mouse)
{
    if (!Box->window()->isVisible())
        Box->window()->show();  // only a list in sight can be opened
    Box->showPopup();
    QCoreApplication::processEvents();  // the list settles where it opens
    QAbstractItemView *List = Box->view();
    ASSERT_TRUE(List->isVisible()) << "the list did not open";
    const QModelIndex Item = List->model()->index(Index, Box->modelColumn(), Box->rootModelIndex());
    ASSERT_TRUE(Item.isValid()) << "no item " << Index;
    if (How == Pick::Mouse) {
        List->scrollTo(Item);
        // Where a person points: on the item's row, within the list's width (an item's
        // rectangle may run past a narrow list).
        const QPoint At(List->viewport()->width() / 2, List->visualRect(Item).center().y());
        QTest::mouseMove(List->viewport(), At);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, At);
    } else {
        const int From = List->currentIndex().row();
        for (int Row = From; Row != Index; Row += Index > From ? 1 : -1)
            QTest::keyClick(List, Index > From ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(List, Qt::Key_Return);
    }
    EXPECT_FALSE(List->isVisible()) << "the pick did not close the list";
    EXPECT_EQ(Box->currentIndex(), Index);
}

} // namespace alarmui
