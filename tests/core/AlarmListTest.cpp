/*
 * Tests the alarm list and the alarm record: a list that numbers entries by position and renumbers
 * them after a deletion, new-alarm naming against the shared AlarmList, a date packed into one
 * 32-bit word, default field values, and two-digit padding. The fixture clears the shared list
 * after each test so that names added in one test do not reach the next.
 */
#include "AlarmTypes.h"

#include <gtest/gtest.h>

using namespace peltaro;

namespace {

struct ListFixture : ::testing::Test {
    // NewAlarmName reads the shared AlarmList, so it is emptied after every test that fills it.
    void TearDown() override { AlarmList.Clear(); }
    static TPeltaro *Named(const QString &Name)
    {
        auto *A = new TPeltaro;
        A->m_Name = Name;
        return A;
    }
};

} // namespace

TEST_F(ListFixture, AddNumbersAndDeleteRenumbers)
{
    TPeltaroList List;
    EXPECT_EQ(List.Add(Named("a")), 0);
    EXPECT_EQ(List.Add(Named("b")), 1);
    EXPECT_EQ(List.Add(Named("c")), 2);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List[2]->m_Index, 2);

    const TPeltaro *First = List[0];
    const TPeltaro *Last = List[2];
    EXPECT_EQ(List.IndexOf(Last), 2);
    // Deleting index 0 shifts the later entries down by one and rewrites each m_Index to match its
    // new place.
    List.Delete(0);
    EXPECT_EQ(List.IndexOf(First), -1) << "a deleted alarm is no longer found";
    EXPECT_EQ(List.IndexOf(Last), 1) << "found where it stands now";
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List[0]->m_Name, "b");
    EXPECT_EQ(List[0]->m_Index, 0);
    EXPECT_EQ(List[1]->m_Name, "c");
    EXPECT_EQ(List[1]->m_Index, 1);

    List.Delete(1);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List[0]->m_Index, 0);
    EXPECT_EQ(List.Add(Named("d")), 1);
    EXPECT_EQ(List[1]->m_Index, 1);
}

TEST_F(ListFixture, NewAlarmNameTakesTheFirstFreeNumberComparingExactly)
{
    EXPECT_EQ(NewAlarmName(), "Alarm 0");
    AlarmList.Add(Named("Alarm 0"));
    AlarmList.Add(Named("Alarm 2"));
    EXPECT_EQ(NewAlarmName(), "Alarm 1");
    AlarmList.Clear();
    AlarmList.Add(Named("alarm 0"));
    EXPECT_EQ(NewAlarmName(), "Alarm 0");
    AlarmList.Clear();
    // Adding Alarm 999 down to Alarm 0 takes every number the search tries, so the last candidate
    // is returned.
    for (int I = 999; I >= 0; --I)
        AlarmList.Add(Named(QStringLiteral("Alarm %1").arg(I)));
    EXPECT_EQ(NewAlarmName(), "Alarm 999") << "with every name taken the last one is given";
}

TEST(AlarmRecord, DateWordAndDefaults)
{
    TAlarmDate D;
    D.Year = 2014;
    D.Month = 2;
    D.Day = 16;
    // The year fills the low 16 bits, the month bits 16 to 23 and the day the top byte: 2014 +
    // 2×65536 + 16×16777216.
    EXPECT_EQ(D.Value(), 2014u + 2u * 65536u + 16u * 16777216u);
    D.SetValue(0);
    EXPECT_EQ(D.Year, 0);
    EXPECT_EQ(D.Month, 0);
    EXPECT_EQ(D.Day, 0);
    // All ones decode to each field's widest value: 65535, 255 and 255.
    D.SetValue(0xFFFFFFFFu);
    EXPECT_EQ(D.Year, 65535);
    EXPECT_EQ(D.Month, 255);
    EXPECT_EQ(D.Day, 255);

    const TPeltaro A;
    EXPECT_EQ(A.m_Repeat, 0);
    EXPECT_EQ(A.m_Hour, 0);
    EXPECT_EQ(A.m_Minute, 0);
    EXPECT_EQ(A.m_SoundVolume, 0);
    EXPECT_EQ(A.m_NextAlarm, 0);
    EXPECT_FALSE(A.m_Sound || A.m_Text || A.m_Expired);
    for (bool F : A.m_Week)
        EXPECT_FALSE(F);
    for (bool F : A.m_Day)
        EXPECT_FALSE(F);
}

TEST(AlarmRecord, IntToStr2PadsToTwoDigits)
{
    // A value of three or more digits is kept whole, not cut to two.
    const std::pair<int, const char *> Cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {59, "59"}, {123, "123"}};
    for (const auto &[Value, Text] : Cases)
        EXPECT_EQ(IntToStr2(Value), Text);
}
