/*
 * Drives the web host through the site, frame and storage faces it hands to a browser, and checks
 * its answers against a fake window and a log of browser calls. Each test starts with a fresh host
 * and a dialog holding one frame control. Tests that need a browser first embed the host in that
 * frame, then clear the log so that it shows only the calls under test. Every test must give back
 * the references it takes, because the tear-down expects its own release of the host to be the
 * last.
 */
#include "app/PWebHost.h"

#include "LauncherFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using plat::HResult;
using plat::InterfaceId;
using plat::kNoInterface;
using plat::kNotImplemented;
using plat::kOk;

// Keeps three things for each test: the dialog, its one frame control, and a host that is created
// but not yet embedded. The tests about counts and plain answers run without a browser; the others
// call Embed themselves.
class WebHostTest : public LauncherFolder
{
  protected:
    void SetUp() override
    {
        // The base fixture goes up first here and comes down last in TearDown, so that its state
        // surrounds the whole life of the dialog and the host.
        LauncherFolder::SetUp();
        plat::DialogTemplate frameOnly;
        frameOnly.width = 100;
        frameOnly.height = 80;
        plat::ControlTemplate frameControl;
        frameControl.id = 1026;
        frameControl.kind = plat::ControlKind::BlackFrame;
        // The size is in dialog units, which BuildDialog turns into pixels. The window context
        // test reads it back as 60 x 26.
        frameControl.width = 40;
        frameControl.height = 16;
        frameOnly.controls.push_back(frameControl);
        window = plat::BuildDialog(frameOnly);
        frame = plat::GetDialogItem(window.get(), 1026);
        host = CPWebHost::Create();
        ASSERT_NE(host, nullptr);
    }

    void TearDown() override
    {
        // A failed ASSERT in SetUp still leads to TearDown, so the host may be null here.
        if (host)
        {
            // The browser goes before the host's last reference. A test that never embedded, or
            // whose event already closed the browser, comes through here as well, so the call must
            // cope with having no browser.
            host->CloseBrowser();
            EXPECT_EQ(host->Release(), 0u);
        }
        LauncherFolder::TearDown();
    }

    // Owns the dialog. As a member it outlives TearDown, so the frame's window still exists while
    // the browser is being closed.
    std::unique_ptr<plat::Window> window;
    plat::WindowHandle frame = nullptr;
    CPWebHost* host = nullptr;
};

// The faces share the host's lifetime but do not count for it: their AddRef and Release both
// answer a constant 1, whereas the host's own pair moves its count from 1 to 2 and back.
TEST_F(WebHostTest, StartsWithOneReferenceAndOnlyThePrimaryCountMoves)
{
    EXPECT_EQ(host->GetRefCount(), 1u);
    EXPECT_EQ(host->AddRef(), 2u);
    for (plat::Unknown* face :
         std::initializer_list<plat::Unknown*>{host->GetClientSite(), host->GetInPlaceSite(),
                                               host->GetInPlaceFrame(), host->GetStorage()})
    {
        EXPECT_EQ(face->AddRef(), 1u);
        EXPECT_EQ(face->Release(), 1u);
    }
    // Still 2 after four AddRef and Release pairs on the faces. The release below undoes the
    // AddRef at the top, leaving one reference for the tear-down.
    EXPECT_EQ(host->GetRefCount(), 2u);
    EXPECT_EQ(host->Release(), 1u);
}

TEST_F(WebHostTest, SitesAnswerTheSameFaces)
{
    struct Case
    {
        InterfaceId id;
        // The expected pointer. Null stands for a refusal: the query must then answer kNoInterface
        // and also clear the output.
        void* face;
    };
    // Both sites give the client site for Unknown, so that either one leads to the same identity.
    // The frame and storage faces exist but cannot be reached by a query through the sites.
    const Case cases[] = {
        {InterfaceId::Unknown, host->GetClientSite()},
        {InterfaceId::ClientSite, host->GetClientSite()},
        {InterfaceId::InPlaceSite, host->GetInPlaceSite()},
        {InterfaceId::InPlaceFrame, nullptr},
        {InterfaceId::Storage, nullptr},
        {InterfaceId::OleObject, nullptr},
        {InterfaceId::WebBrowser, nullptr},
    };
    for (plat::Unknown* site :
         std::initializer_list<plat::Unknown*>{host->GetClientSite(), host->GetInPlaceSite()})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(static_cast<int>(c.id));
            // Starts as its own address, which is not null, so that a null written by the query
            // can be told from an output left untouched.
            void* answer = &answer;
            EXPECT_EQ(site->QueryInterface(c.id, &answer), c.face ? kOk : kNoInterface);
            EXPECT_EQ(answer, c.face);
        }
    }
    // The frame and the storage answer no queries at all, not even for their own interface, and
    // their code is kNotImplemented instead of the sites' kNoInterface.
    void* answer = &answer;
    EXPECT_EQ(host->GetInPlaceFrame()->QueryInterface(InterfaceId::InPlaceFrame, &answer),
              kNotImplemented);
    EXPECT_EQ(host->GetStorage()->QueryInterface(InterfaceId::Storage, &answer), kNotImplemented);
}

// Pins the code each operation returns. A browser may act on the difference between a refusal and
// a plain kOk, so a changed answer here is a change of behaviour even where the operation does no
// work.
TEST_F(WebHostTest, FacesAnswerTheirOperations)
{
    plat::ClientSite& site = *host->GetClientSite();
    plat::InPlaceSite& inPlace = *host->GetInPlaceSite();
    plat::InPlaceFrame& frameFace = *host->GetInPlaceFrame();
    plat::Storage& storage = *host->GetStorage();
    void* out = nullptr;
    plat::Rect rect;
    struct Case
    {
        const char* name;
        std::function<HResult()> call;
        HResult expected;
    };
    // The lambdas capture the faces, the rectangle and the output by reference, so the table must
    // not outlive this function's locals.
    const Case cases[] = {
        {"SaveObject", [&] { return site.SaveObject(); }, kNotImplemented},
        {"GetMoniker", [&] { return site.GetMoniker(0, 0, &out); }, kNotImplemented},
        {"GetContainer", [&] { return site.GetContainer(&out); }, kNoInterface},
        {"ShowObject", [&] { return site.ShowObject(); }, kOk},
        {"OnShowWindow", [&] { return site.OnShowWindow(true); }, kNotImplemented},
        {"RequestNewObjectLayout", [&] { return site.RequestNewObjectLayout(); }, kNotImplemented},
        {"ContextSensitiveHelp", [&] { return inPlace.ContextSensitiveHelp(true); },
         kNotImplemented},
        {"Scroll", [&] { return inPlace.Scroll(1, 1); }, kNotImplemented},
        {"DiscardUndoState", [&] { return inPlace.DiscardUndoState(); }, kNotImplemented},
        {"DeactivateAndUndo", [&] { return inPlace.DeactivateAndUndo(); }, kNotImplemented},
        {"CanInPlaceActivate", [&] { return inPlace.CanInPlaceActivate(); }, kOk},
        {"OnInPlaceActivate", [&] { return inPlace.OnInPlaceActivate(); }, kOk},
        {"OnUIActivate", [&] { return inPlace.OnUIActivate(); }, kOk},
        {"OnUIDeactivate", [&] { return inPlace.OnUIDeactivate(false); }, kOk},
        {"OnInPlaceDeactivate", [&] { return inPlace.OnInPlaceDeactivate(); }, kOk},
        {"OnPosRectChange", [&] { return inPlace.OnPosRectChange(rect); }, kOk},
        {"frame ContextSensitiveHelp", [&] { return frameFace.ContextSensitiveHelp(true); },
         kNotImplemented},
        {"GetBorder", [&] { return frameFace.GetBorder(&rect); }, kNotImplemented},
        {"RequestBorderSpace", [&] { return frameFace.RequestBorderSpace(&rect); },
         kNotImplemented},
        {"SetBorderSpace", [&] { return frameFace.SetBorderSpace(&rect); }, kNotImplemented},
        {"InsertMenus", [&] { return frameFace.InsertMenus(nullptr, nullptr); }, kNotImplemented},
        {"RemoveMenus", [&] { return frameFace.RemoveMenus(nullptr); }, kNotImplemented},
        {"TranslateAccelerator", [&] { return frameFace.TranslateAccelerator(nullptr, 0); },
         kNotImplemented},
        {"SetActiveObject", [&] { return frameFace.SetActiveObject(nullptr, u"x"); }, kOk},
        {"SetMenu", [&] { return frameFace.SetMenu(nullptr, nullptr, nullptr); }, kOk},
        {"SetStatusText", [&] { return frameFace.SetStatusText(u"x"); }, kOk},
        {"EnableModeless", [&] { return frameFace.EnableModeless(true); }, kOk},
        {"SetClass", [&] { return storage.SetClass(u"{}"); }, kOk},
        {"CreateStream", [&] { return storage.CreateStream(u"s", 0, &out); }, kNotImplemented},
        {"OpenStream", [&] { return storage.OpenStream(u"s", 0, &out); }, kNotImplemented},
        {"CreateStorage", [&] { return storage.CreateStorage(u"s", 0, &out); }, kNotImplemented},
        {"OpenStorage", [&] { return storage.OpenStorage(u"s", 0, &out); }, kNotImplemented},
        {"CopyTo", [&] { return storage.CopyTo(nullptr); }, kNotImplemented},
        {"MoveElementTo", [&] { return storage.MoveElementTo(u"a", nullptr, u"b", 0); },
         kNotImplemented},
        {"Commit", [&] { return storage.Commit(0); }, kNotImplemented},
        {"Revert", [&] { return storage.Revert(); }, kNotImplemented},
        {"EnumElements", [&] { return storage.EnumElements(&out); }, kNotImplemented},
        {"DestroyElement", [&] { return storage.DestroyElement(u"a"); }, kNotImplemented},
        {"RenameElement", [&] { return storage.RenameElement(u"a", u"b"); }, kNotImplemented},
        {"SetElementTimes", [&] { return storage.SetElementTimes(u"a"); }, kNotImplemented},
        {"SetStateBits", [&] { return storage.SetStateBits(0, 0); }, kNotImplemented},
        {"Stat", [&] { return storage.Stat(nullptr, 0); }, kNotImplemented},
    };
    for (const Case& c : cases)
    {
        out = &out;
        // EXPECT and not ASSERT, so that one wrong answer does not hide the rows after it; the
        // name tells which row failed.
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
}

TEST_F(WebHostTest, WindowContextDescribesTheHostsWindow)
{
    // The context describes the window given to Embed, so this has to come before the query.
    host->Embed(frame);
    plat::InPlaceFrame* frameFace = nullptr;
    // The document and the two fields of info set below start with wrong values on purpose, to
    // prove that the call overwrites them.
    void* document = &document;
    plat::Rect position;
    plat::Rect clip;
    plat::FrameInfo info;
    info.mdiApplication = true;
    info.acceleratorEntries = 9;
    ASSERT_EQ(
        host->GetInPlaceSite()->GetWindowContext(&frameFace, &document, &position, &clip, &info),
        kOk);
    EXPECT_EQ(frameFace, host->GetInPlaceFrame());
    EXPECT_EQ(document, nullptr);
    // Across, 40 * 6 / 4 = 60; down, 16 * 13 / 8 = 26.
    EXPECT_EQ(position.right, 60); // 40 x 16 dialog units
    EXPECT_EQ(position.bottom, 26);
    EXPECT_EQ(clip.right, 60);
    EXPECT_EQ(clip.bottom, 26);
    EXPECT_FALSE(info.mdiApplication);
    EXPECT_EQ(info.frame, frame);
    EXPECT_EQ(info.acceleratorTable, nullptr);
    EXPECT_EQ(info.acceleratorEntries, 0u);

    plat::WindowHandle answered = nullptr;
    EXPECT_EQ(host->GetInPlaceSite()->GetWindow(&answered), kOk);
    EXPECT_EQ(answered, frame);
    // Cleared again, otherwise the site's answer would let the frame's check pass without anything
    // being written.
    answered = nullptr;
    EXPECT_EQ(host->GetInPlaceFrame()->GetWindow(&answered), kOk);
    EXPECT_EQ(answered, frame);
}

TEST_F(WebHostTest, EventTwoClosesTheBrowserAndQuits)
{
    host->Embed(frame);
    dialog.log.clear();
    EXPECT_EQ(host->OnEvent(2), 1);
    // The whole log is compared, so the order counts: close without saving, release, and only then
    // quit.
    EXPECT_EQ(dialog.log,
              (std::vector<std::string>{"browser close nosave", "browser release 0", "quit 0"}));
    EXPECT_EQ(host->GetBrowser(), nullptr);
    dialog.log.clear();
    host->CloseBrowser(); // the run's tear-down after it: nothing left to release
    EXPECT_TRUE(dialog.log.empty());
}

TEST_F(WebHostTest, EventOneEmbedsAgainReplacingTheBrowser)
{
    host->Embed(frame);
    dialog.log.clear();
    EXPECT_EQ(host->OnEvent(1), 1);
    // Stops the test before the indexing below could read past the end of a short log.
    ASSERT_GE(dialog.log.size(), 3u);
    EXPECT_EQ(dialog.log[0], "browser close nosave");
    EXPECT_EQ(dialog.log[1], "browser release 0");
    // The old browser is closed and released before the new one is created, so two never exist
    // side by side.
    EXPECT_EQ(dialog.log[2], "browser create");
    EXPECT_EQ(Count("browser verb -1 (null) 0 0 0 0"), 1u);
    EXPECT_NE(host->GetBrowser(), nullptr);
    // Embedding through the event uses no window, unlike the first Embed with the frame; the
    // (null) in the verb entry above shows the same.
    EXPECT_EQ(host->GetWindow(), nullptr);
}

TEST_F(WebHostTest, OtherEventsDoNothing)
{
    host->Embed(frame);
    dialog.log.clear();
    // Values on both sides of the two handled events, one of them negative. A result of 0 means
    // not handled, where the handled events answer 1.
    for (int32_t kind : {0, 3, -1})
        EXPECT_EQ(host->OnEvent(kind), 0);
    EXPECT_TRUE(dialog.log.empty());
    EXPECT_NE(host->GetBrowser(), nullptr);
}
} // namespace
