// The records the drawing primitives append (DOV_zodoza_primitives.cpp): their kinds, coordinate
// modes and parameters brought into range, long texts counted in characters; and charts sharing
// one display list: appends through any of them reach the owner's list, refusals are reported,
// and a detached or orphaned user keeps what it showed.
#include <gtest/gtest.h>

#include "DOV_zodoza.h"
#include "Dialogs.h"

// ---- primitives --------------------------------------------------------------------------------
TEST(ChartPrimitives, RecordsAndCoordinateModes) {
  TCustomZOdoza c{nullptr};
  c.MoveTo(1, 5.0);
  c.DrawTo(2, 7.0);
  EXPECT_EQ(c.GetChartItem(0).CoordMode, cmAllWorld);
  EXPECT_EQ(c.GetChartItem(1).x, 2.0);
  EXPECT_EQ(c.GetItemCount(tkMoveTo), 1);
  EXPECT_EQ(c.GetItemCount(tkLineto), 1);
  c.SetAnnoMode(true);
  c.MoveTo(1, 5.0);
  c.MarkAt(10, 20, 3);
  EXPECT_EQ(c.GetAnnoItem(0).CoordMode, cmXScreenYWorld);
  EXPECT_EQ(c.GetAnnoItem(1).CoordMode, cmAllScreen);
  EXPECT_EQ(c.GetItemCount(tkMoveTo), 1);
  c.SetAnnoMode(false);
  c.MarkAt(10, 20, 3);
  EXPECT_EQ(c.GetChartItem(2).CoordMode, cmAllWorld);
  c.Bar3D(0, 0, 1, 1, 5, 200);
  c.Bar3D(0, 0, 1, 1, 5, -10);
  EXPECT_EQ(c.GetChartItem(3).Param1, 180);
  EXPECT_EQ(c.GetChartItem(4).Param1, 0);
  c.Arc(0, 0, 1, 1, 4.0, -1.0);
  EXPECT_EQ(c.GetChartItem(5).Param1, 314159265);
  EXPECT_EQ(c.GetChartItem(5).Param2, -100000000);
  c.SetLineWid(3);
  c.RectFrame(0.0, 0.0, 1.0, 1.0, fsLowered, 0, 0);
  EXPECT_EQ(c.GetChartItem(6).LWid, 1);
  c.CursorVert(3.0);
  c.CursorHoriz(2);
  EXPECT_EQ(c.GetChartItem(7).x, 3.0);
  EXPECT_EQ(c.GetChartItem(7).y, 0.0);
  EXPECT_EQ(c.GetChartItem(8).y, 2.0);
  c.Text(0.0, 0.0, 8, "abc", 0, 0, taCenter);
  c.Text(0.0, 0.0, 8, "abc", 3, 0, taCenter);
  EXPECT_EQ(c.GetChartItem(9).ItemKind, tkText);
  EXPECT_EQ(c.GetChartItem(10).ItemKind, tkTextOfs);
  EXPECT_EQ(c.GetChartItem(10).x2, 3.0);
  for (int i = 0; i < 51; ++i) c.Text(0.0, 0.0, 8, "sixteen chars ok");
  EXPECT_EQ(c.GetChartItem(11).LWid, 1);
  EXPECT_EQ(c.GetChartItem(11).Text(), "sixteen chars o");
  EXPECT_EQ(c.GetChartItem(60).LWid, 50);
  EXPECT_EQ(c.GetChartItem(61).LWid, 0);
  EXPECT_EQ(c.GetDataLongText(11), "sixteen chars ok");  // by item index
  EXPECT_EQ(c.GetDataLongText(61), "sixteen chars o");
}

TEST(ChartPrimitives, LongTextsCountCharactersNotBytes) {
  TCustomZOdoza c{nullptr};
  c.Text(0.0, 0.0, 8,
         "Temp \xc2\xb0"
         "C \xc2\xb5V");  // 10 characters, 12 bytes
  EXPECT_EQ(c.GetChartItem(0).LWid, 0);
  c.Text(0.0, 0.0, 8, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");  // 8
  EXPECT_EQ(c.GetChartItem(1).LWid, 0);
}

// ---- charts sharing one data list --------------------------------------------------------------
TEST(ChartSharing, UsersShowTheOwnersItemsAndRefusalsAreReported) {
  TScopedDialogScript dialogs;
  TCustomZOdoza a{nullptr}, b{nullptr}, c{nullptr};
  b.SetUseDataOf(&a);
  b.MarkAt(1.0, 1.0, 1);
  EXPECT_EQ(a.NumItems(), 1);
  EXPECT_EQ(b.NumItems(), 1);
  EXPECT_EQ(a.GetItemCount(tkMarkAt), 1);
  c.SetUseDataOf(&b);  // b is a user: c attaches to a
  EXPECT_EQ(c.UseDataOf(), &a);
  EXPECT_EQ(a.DataUsersNum(), 2);
  // Appends through any chart reach one list, however far it grows.
  for (int i = 0; i < 2500; ++i) c.DrawTo(i * 1.0, 2.0);
  EXPECT_EQ(a.NumItems(), 2501);
  EXPECT_EQ(b.GetChartItem(2500).x, 2499.0);
  TCustomZOdoza d{nullptr}, e{nullptr}, f{nullptr};
  d.SetUseDataOf(&a);
  e.SetUseDataOf(&a);
  f.SetUseDataOf(&a);  // a fifth user
  a.SetUseDataOf(nullptr);
  a.SetUseDataOf(&a);
  ASSERT_EQ(dialogs->Boxes().size(), 3u);
  EXPECT_EQ(dialogs->Boxes()[0].Text, "ZOdoza: Max. number of data shares exceeded");
  EXPECT_EQ(dialogs->Boxes()[1].Text,
            "ZOdoza: Cannot use foreign data. Other ZOdozas are using my own data.");
  EXPECT_EQ(dialogs->Boxes()[2].Text, "ZOdoza: Cannot share data with myself");
  // A detached chart keeps what it showed, apart from the owner's later changes.
  b.SetUseDataOf(nullptr);
  a.MarkAt(2.0, 2.0, 1);
  EXPECT_EQ(b.NumItems(), 2501);
  EXPECT_EQ(a.NumItems(), 2502);
  EXPECT_EQ(a.DataUsersNum(), 3);
}

TEST(ChartSharing, DestroyingAnOwnerLeavesItsUsersTheirData) {
  TCustomZOdoza b{nullptr};
  {
    TCustomZOdoza a{nullptr};
    b.SetUseDataOf(&a);
    a.MarkAt(1.0, 1.0, 1);
  }
  EXPECT_EQ(b.UseDataOf(), nullptr);
  EXPECT_EQ(b.NumItems(), 1);
  b.MarkAt(2.0, 2.0, 1);
  EXPECT_EQ(b.NumItems(), 2);
  {
    TCustomZOdoza user{nullptr};
    user.SetUseDataOf(&b);
    EXPECT_EQ(b.DataUsersNum(), 1);
  }
  EXPECT_EQ(b.DataUsersNum(), 0);
}
