// The filter's property page as a host shows it: the page made through the plug-in's class
// factory, given the filter and a parent window, with the editor inside, opened and closed while
// another thread streams blocks through the filter in a running graph.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <ocidl.h>

#include "tests/hosts/dxi/lyrant_dxi_rig.h"
#include "tests/support/desktop.h"
#include "ui/commands/vek_command_id.h"
#include "ui/resources/lyrant_dialog_ids.h"

namespace {

class LyrantDxiPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(lyrant_dxi_create(CLSID_LyrantDxiPropertyPage, IID_IPropertyPage,
                                reinterpret_cast<void**>(&page)),
              S_OK);
  }
  void TearDown() override {
    release(page);
    if (parent) DestroyWindow(parent);
    CoUninitialize();
  }
  // The host's frame for the page: a top-level window.
  HWND MakeParent() {
    parent = CreateWindowExW(0, L"STATIC", L"DXi host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             1040, 680, nullptr, nullptr, nullptr, nullptr);
    return parent;
  }

  IPropertyPage* page = nullptr;
  HWND parent = nullptr;
};

// The page's dialog: the parent's one child window.
HWND DialogOf(HWND parent) { return GetWindow(parent, GW_CHILD); }

TEST_F(LyrantDxiPageTest, APageWithoutItsFilterAnswersAsItMustAndStaysEmpty) {
  IUnknown* other = nullptr;
  EXPECT_EQ(page->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Objects none of which is the filter leave the page without one.
  Sink sink;
  IUnknown* objects[] = {static_cast<IBaseFilter*>(&sink)};
  EXPECT_EQ(page->SetObjects(1, objects), S_OK);
  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_STREQ(info.pszTitle, L"Lyrant ZR-3");
  EXPECT_EQ(info.size.cx, 770);
  EXPECT_EQ(info.size.cy, 517);
  CoTaskMemFree(info.pszTitle);

  EXPECT_EQ(page->SetPageSite(nullptr), E_UNEXPECTED);
  EXPECT_EQ(page->Activate(MakeParent(), nullptr, FALSE), E_POINTER);
  const RECT rect{0, 0, 770, 517};
  ASSERT_EQ(page->Activate(parent, &rect, FALSE), S_OK);
  EXPECT_EQ(page->Activate(parent, &rect, FALSE), E_UNEXPECTED);
  EXPECT_EQ(page->Show(2), E_INVALIDARG);
  EXPECT_EQ(page->Show(SW_SHOW), S_OK);
  EXPECT_EQ(page->Move(nullptr), E_POINTER);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->TranslateAccelerator(nullptr), E_POINTER);
  EXPECT_EQ(GetWindow(DialogOf(parent), GW_CHILD), nullptr);  // no editor
  EXPECT_EQ(page->Deactivate(), S_OK);
  EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
  page->SetObjects(0, nullptr);
}

TEST_F(LyrantDxiPageTest, TheEditorOpensInThePageAndClosesWhileTheGraphStreams) {
  DxiGraph graph;
  ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32)), S_OK);
  ASSERT_EQ(graph.Connect(), S_OK);
  ASSERT_EQ(graph.synth->Start(0), S_OK);
  ASSERT_EQ(graph.Queue({dxi_note_event(0, 0, 60, 100, 44100 * 30)}), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  // The host's streaming thread: blocks until told to stop.
  std::atomic<bool> streaming{true};
  std::atomic<int> blocks{0};
  std::atomic<bool> failed{false};
  std::thread stream([&] {
    bool first = true;
    while (streaming.load()) {
      if (graph.source->Push(kBlockFrames, first, 0) != S_OK) failed.store(true);
      first = false;
      blocks.fetch_add(1);
      Sleep(2);
    }
  });

  IUnknown* objects[] = {graph.dxi};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);
  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.size.cx, 989);
  EXPECT_EQ(info.size.cy, 581);
  CoTaskMemFree(info.pszTitle);
  const RECT rect{0, 0, info.size.cx, info.size.cy};
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_EQ(page->Activate(MakeParent(), &rect, FALSE), S_OK);
    desktop::Pump(300);
    const HWND dialog = DialogOf(parent);
    const HWND editor = GetWindow(dialog, GW_CHILD);
    ASSERT_NE(editor, nullptr);
    RECT editor_rect{};
    GetClientRect(editor, &editor_rect);
    EXPECT_EQ(editor_rect.right, 989);
    EXPECT_EQ(editor_rect.bottom, 581);
    RECT dialog_rect{};
    GetClientRect(dialog, &dialog_rect);
    EXPECT_EQ(dialog_rect.right, 989);
    EXPECT_EQ(dialog_rect.bottom, 581);
    if (opening == 0) {
      EXPECT_FALSE(desktop::SaveScreenshot(parent, "lyrant_dxi_property_page").empty());
    }
    const int before = blocks.load();
    desktop::PumpUntil([&] { return blocks.load() > before + 10; });
    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_FALSE(IsWindow(editor));
    DestroyWindow(parent);
    parent = nullptr;
  }
  EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
  streaming.store(false);
  stream.join();
  EXPECT_FALSE(failed.load());
  // The instrument played on throughout.
  EXPECT_GT(rms(graph.Output(), 0, graph.Output().size() / 2), 1e-3);
}

// What a modal box of the thread showed, read from another thread while it is up; then closed.
struct ShownBox {
  std::string title;
  std::string credit;
  bool logo_visible = false;
};

HWND FindThreadDialog(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM found_window) {
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(found_window) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(LyrantDxiPageTest, AboutInTheEditorShowsNoCreditAndNoLogo) {
  DxiGraph graph;
  ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32)), S_OK);
  IUnknown* objects[] = {graph.dxi};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);
  const RECT rect{0, 0, 989, 581};
  ASSERT_EQ(page->Activate(MakeParent(), &rect, FALSE), S_OK);
  desktop::Pump(300);
  const HWND editor = GetWindow(DialogOf(parent), GW_CHILD);
  ASSERT_NE(editor, nullptr);
  // Commands reach the window through its focus, as a click in it gives it.
  desktop::Activate(parent);
  desktop::LeftClick(editor, 500, 300);
  desktop::Pump(200);

  // The box is modal on this thread: another thread reads it and ends it.
  const DWORD gui_thread = GetCurrentThreadId();
  std::atomic<bool> done{false};
  ShownBox shown;
  std::thread watcher([&] {
    for (int tries = 0; tries < 1000 && !done.load(); ++tries) {
      if (HWND box = FindThreadDialog(gui_thread)) {
        char text[256] = {};
        GetWindowTextA(box, text, sizeof text);
        shown.title = text;
        text[0] = 0;
        GetDlgItemTextA(box, IDC_ABOUT_CREDIT, text, sizeof text);
        shown.credit = text;
        shown.logo_visible = IsWindowVisible(GetDlgItem(box, IDC_ABOUT_VST_LOGO)) != FALSE;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  });
  SendMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_HELP_ABOUT, 0), 0);
  done.store(true);
  watcher.join();
  EXPECT_EQ(shown.title, "About Lyrant ZR-3");
  EXPECT_EQ(shown.credit, "");
  EXPECT_FALSE(shown.logo_visible);
  EXPECT_EQ(page->Deactivate(), S_OK);
  EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
}

}  // namespace
