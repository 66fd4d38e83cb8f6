// The system's controls as toolkit controls, and the dialog-item wrapper, in real windows: text
// round trips (outside ASCII too), selections and their notifications.

#include "kiv/controls/kiv_combo_box.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "kiv/controls/kiv_dialog_item.h"
#include "kiv/controls/kiv_static_text.h"
#include "kiv/controls/kiv_string_control.h"
#include "kiv/controls/kiv_window_text.h"
#include "tests/kiv/controls/control_fixture.h"

namespace {

// Names only the key and no window, so a test has to give its control the keyboard focus before
// calling this.
void Press(WORD key) {
  desktop::KeyDown(key);
  desktop::KeyUp(key);
}

// Records pile up in the panel through the whole test, so records[0] and records[1] below are the
// first and second reports since the start, and each Codes() check sees every earlier code as
// well.
TEST_F(ControlTest, ComboBoxReportsEachSelectionChangeOnce) {
  KivComboBox combo;
  ASSERT_TRUE(combo.Create(&panel, KivPoint(20, 20), KivSize(150, 120), 30, "instrument"));
  EXPECT_EQ(combo.InsertItem(0, "Fl\xFBte", 10), 0);
  EXPECT_EQ(combo.InsertItem(1, "Cello", 20), 1);
  EXPECT_EQ(combo.InsertItem(2, "\xC6rhu", 30), 2);
  // A refused insertion adds nothing: the list stays at three items, 0 to 2, which the later steps
  // count on.
  EXPECT_EQ(combo.InsertItem(3, nullptr, 40), -1) << "no text";
  EXPECT_EQ(combo.GetItemData(1), 20);
  EXPECT_EQ(combo.GetSelection(), -1);
  EXPECT_TRUE(combo.SelectItem(0, true));
  EXPECT_STREQ(combo.GetName(), "Fl\xFBte") << "the text comes back as it went in";
  EXPECT_TRUE(Codes().empty()) << "the program's own selection is not reported";

  // The user's change: one 0x800 with the new index per change.
  ASSERT_TRUE(combo.TakeKeyboardFocus());
  desktop::Pump();
  EXPECT_TRUE(combo.HasFocus()) << "the native focus brings the command focus";
  // Down moves on from the item the program selected, 0 to 1, and the second stroke goes from 1 to
  // 2.
  Press(VK_DOWN);
  EXPECT_EQ(Codes(), (CodeList{0x800}));
  EXPECT_EQ(panel.records[0].value, 1);
  Press(VK_DOWN);
  EXPECT_EQ(Codes(), (CodeList{0x800, 0x800}));
  EXPECT_EQ(panel.records[1].value, 2);
  EXPECT_STREQ(combo.GetName(), "\xC6rhu");

  // Taking the selection away only from the item that holds it.
  EXPECT_TRUE(combo.SelectItem(0, false));
  // Clearing item 0 succeeds but changes nothing, because item 2 is the selected one.
  EXPECT_EQ(combo.GetSelection(), 2);
  EXPECT_TRUE(combo.SelectItem(2, false));
  EXPECT_EQ(combo.GetSelection(), -1);
  // Both indexes lie outside 0 to 2. -1 is what GetSelection() returns for no selection, but it is
  // no way to ask for that state.
  EXPECT_FALSE(combo.SelectItem(-1, true));
  EXPECT_FALSE(combo.SelectItem(9, true));
  // After Destroy() the object can still be called: each call answers with its failure value.
  combo.Destroy();
  EXPECT_EQ(combo.GetNativeWindow(), nullptr);
  EXPECT_EQ(combo.InsertItem(0, "x", 0), -1);
  EXPECT_FALSE(combo.SelectItem(0, true));
}

TEST_F(ControlTest, StringControlRoundTripsTypedTextAndReportsEachChange) {
  KivStringControl field;
  ASSERT_TRUE(field.Create(&panel, KivPoint(20, 60), KivSize(200, 22), 31, "Caf\xE9"));
  EXPECT_EQ(field.GetText(), "Caf\xE9");
  EXPECT_TRUE(Codes().empty());
  field.SetText("");
  EXPECT_TRUE(Codes().empty()) << "the program's text is not reported";

  ASSERT_TRUE(field.TakeKeyboardFocus());
  desktop::TypeText(L"Gr\u00FC\u00DFe \u20AC5");
  // The literal is split because a hex escape takes in every hex digit after it: "\xDFe" or
  // "\x805" would be read as one character too large for a char.
  EXPECT_EQ(field.GetText(), "Gr\xFC\xDF" "e \x80" "5") << "in the ANSI code page";
  // Parentheses make eight copies of 0x8000, one for each of G, r, ü, ß, e, the space, € and 5.
  // Braces would make a list of the two numbers 8 and 0x8000.
  EXPECT_EQ(Codes(), CodeList(8, 0x8000)) << "one per character";
  EXPECT_TRUE(field.HasFocus());

  const std::string long_text(400, 'x');
  field.SetText(long_text.c_str());
  EXPECT_EQ(field.GetText(), long_text) << "not cut at the name's length";
  field.SetText(nullptr);
  EXPECT_EQ(field.GetText(), "");
  // Still the eight typed characters: neither the long text nor the null one added a report.
  EXPECT_EQ(Codes().size(), 8u);
}

TEST_F(ControlTest, StaticTextShowsItsName) {
  KivStaticText label;
  ASSERT_TRUE(label.Create(&panel, KivPoint(20, 100), KivSize(120, 16), 0, "Stra\xDF" "e"));
  // Reads the native window and not GetName(), so it proves that the text reached the system's
  // control.
  EXPECT_EQ(kiv_window_text(label.GetNativeWindow()), "Stra\xDF" "e");
  label.SetName("Gr\xF6\xDF" "e");
  EXPECT_EQ(kiv_window_text(label.GetNativeWindow()), "Gr\xF6\xDF" "e");
  EXPECT_STREQ(label.GetName(), "Gr\xF6\xDF" "e");

  // A click on the label is a press of its parent at the label's centre.
  desktop::LeftClick(Handle(), 25, 104);
  ASSERT_EQ(panel.Count("down"), 1);
  // The click at (25, 104) is near the label's corner, yet the panel gets the centre of the 120 x
  // 16 label: (80, 108).
  EXPECT_EQ(panel.Last("down")->point, KivPoint(20 + 60, 100 + 8));
}

// FALSE leaves each message to the dialog manager's default handling; for WM_INITDIALOG it also
// means that no default focus is set.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(ControlTest, DialogItemsWrapTheDialogsControls) {
  // The trackbar's window class must be registered before the dialog is created, since a template
  // that names an unknown class normally makes the creation fail.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_CONTROLS", Handle(),
                                   QuietDialog, 0);
  ASSERT_NE(dialog, nullptr);
  desktop::Pump();

  // The dialog has no control 999, so the wrapper stays empty; its setters do nothing and its
  // getters give "" or 0.
  KivDialogItem none;
  EXPECT_EQ(none.Attach(dialog, 999), nullptr);
  none.SetText("x", true);
  EXPECT_EQ(none.GetText(), "");
  EXPECT_EQ(none.GetHeight(), 0);
  EXPECT_EQ(none.FitHeightToText(), 0);
  EXPECT_EQ(none.IsChecked(), 0);

  KivDialogItem edit;
  ASSERT_NE(edit.Attach(dialog, 101), nullptr);
  edit.SetText("Gr\xFC\xDF" "e \x80", true);
  EXPECT_EQ(edit.GetText(), "Gr\xFC\xDF" "e \x80");
  edit.SelectAllText();
  // Start values that differ from the expected 0 and 7, so a message that wrote nothing would fail
  // the checks.
  DWORD start = 1;
  DWORD end = 0;
  SendMessageA(edit.GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 7u);

  KivDialogItem combo;
  ASSERT_NE(combo.Attach(dialog, 102), nullptr);
  combo.InsertComboString(0, "\xC4olian");
  combo.InsertComboString(1, "Dorian");
  combo.SetComboSelection(1);
  EXPECT_EQ(combo.GetComboSelection(), 1);
  EXPECT_EQ(combo.GetText(), "Dorian");

  KivDialogItem track;
  ASSERT_NE(track.Attach(dialog, 103), nullptr);
  track.SetTrackbarRangeMin(0, false);
  track.SetTrackbarRangeMax(50, false);
  track.SetTrackbarTicFreq(10);
  track.SetTrackbarPos(30, true);
  EXPECT_EQ(track.GetTrackbarPos(), 30);
  // 80 is past the maximum of 50 set above, so the position stops at 50.
  track.SetTrackbarPos(80, true);
  EXPECT_EQ(track.GetTrackbarPos(), 50);

  KivDialogItem check;
  ASSERT_NE(check.Attach(dialog, 104), nullptr);
  check.SetCheck(BST_CHECKED, true);
  EXPECT_EQ(check.IsChecked(), BST_CHECKED);
  check.Enable(false, true);
  EXPECT_FALSE(IsWindowEnabled(check.GetHandle()));
  check.Show(false, true);
  EXPECT_FALSE(IsWindowVisible(check.GetHandle()));

  KivDialogItem icon;
  ASSERT_NE(icon.Attach(dialog, 105), nullptr);
  icon.SetIcon(3, true);
  EXPECT_NE(SendMessageA(icon.GetHandle(), STM_GETICON, 0, 0), 0) << "a shared icon stays valid";

  KivDialogItem label;
  ASSERT_NE(label.Attach(dialog, 106), nullptr);
  RECT own;
  RECT outer;
  GetWindowRect(label.GetHandle(), &own);
  GetWindowRect(dialog, &outer);
  // Both rectangles are in screen coordinates and the dialog's includes its caption and frame, so
  // the top is measured from the window's outer edge and not from its client area.
  EXPECT_EQ(label.GetTopInParent(), own.top - outer.top);
  const int line = label.GetHeight();
  label.SetText("First line\nSecond line", true);
  const int growth = label.FitHeightToText();
  // Loose bounds, as the exact growth depends on the dialog's font: a label 16 pixels high has to
  // grow by 9 to 31.
  EXPECT_GT(growth, line / 2) << "about one line more";
  EXPECT_LT(growth, line * 2);
  EXPECT_EQ(label.GetHeight(), line + growth);
  label.SetHeight(30);
  EXPECT_EQ(label.GetHeight(), 30);
  label.MoveBy(5, 7);
  RECT moved;
  GetWindowRect(label.GetHandle(), &moved);
  // Compared with the rectangle taken before the height changes, so this also shows that those
  // kept the top left corner in place.
  EXPECT_EQ(moved.left, own.left + 5);
  EXPECT_EQ(moved.top, own.top + 7);
  // The dialog is modeless, so it has to be destroyed explicitly.
  DestroyWindow(dialog);
}

}  // namespace
