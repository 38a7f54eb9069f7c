#include "app/workflow.h"

#include <gtest/gtest.h>


namespace {

using Commands = std::vector<Command>;

Command Do(Command::Kind kind) { return Command{kind, {}, {}}; }
Command Say(Command::Kind kind, std::wstring text) { return Command{kind, std::move(text), {}}; }
Command On(Command::Kind kind, std::string root) { return Command{kind, {}, std::move(root)}; }
Command Prompt(Outcome outcome) { return Command{Command::ShowPrompt, {}, {}, outcome}; }

// A workflow of the second run, its download handed to the engine.
Workflow Downloading() {
    Workflow flow;
    flow.Handle(Event::Answer(Event::ChecksPassed, true));
    flow.Handle({Event::ActionPressed});
    flow.Handle(Event::Drive("D:\\"));
    flow.Handle(Event::Answer(Event::ImageFolderMade, true));
    flow.Handle(ImageFileResult::Ready);
    return flow;
}

Workflow Installing() {
    Workflow flow = Downloading();
    flow.Handle(Event::Code(Event::DownloadEnded, 303));
    flow.Handle(Event::Answer(Event::WorkerStarted, true));
    flow.Handle(Event(MountEnd::Ready));
    flow.Handle(Event::Answer(Event::WorkerStarted, true));
    return flow;
}

}  // namespace

TEST(Workflow, FirstRunRemovesAsksToRestartAndRemovesAgainAfterNo) {
    Workflow flow;
    EXPECT_EQ(flow.Handle({Event::ActionPressed}), Commands{});  // nothing before the checks have passed
    flow.Handle(Event::Answer(Event::ChecksPassed, false));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToRemove);
    EXPECT_FALSE(flow.MarkerFound());

    EXPECT_EQ(flow.Handle({Event::ActionPressed}),
              (Commands{Say(Command::NewWaitBox, L"正在卸载，请稍等"), Do(Command::StartRemoval)}));
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, true)), Commands{Do(Command::RunWaitBox)});
    EXPECT_EQ(flow.Handle({Event::ActionPressed}), Commands{});  // the box is up: a press does nothing
    EXPECT_EQ(flow.Handle({Event::WaitBoxCloseAsked}), Commands{Do(Command::CloseWaitBox)});
    EXPECT_EQ(flow.Handle(UninstallEnd::Done), Commands{Do(Command::AskRestart)});
    EXPECT_EQ(flow.Handle(Event::Answer(Event::RestartAnswered, false)), Commands{});
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToRemove);
    // 否 leaves the run a first run: the next press removes again.
    EXPECT_EQ(flow.Handle({Event::ActionPressed}).back(), Do(Command::StartRemoval));
    flow.Handle(Event::Answer(Event::WorkerStarted, true));
    flow.Handle(UninstallEnd::Done);

    EXPECT_EQ(flow.Handle(Event::Answer(Event::RestartAnswered, true)), (Commands{Do(Command::RecordRestartFeedback), Do(Command::Restart)}));
    EXPECT_EQ(flow.Handle(Event::Code(Event::RestartFailed, 1314)),
              (Commands{Say(Command::Log, L"重启电脑失败 1314"),
                        Prompt(Outcome::RestartRefused)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToRemove);
}

TEST(Workflow, RemovalFailures) {
    Workflow flow;
    flow.Handle(Event::Answer(Event::ChecksPassed, false));
    flow.Handle({Event::ActionPressed});
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, false)),
              (Commands{Do(Command::CloseWaitBox), Prompt(Outcome::RemovalFailed)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToRemove);
    flow.Handle({Event::ActionPressed});
    flow.Handle(Event::Answer(Event::WorkerStarted, true));
    EXPECT_EQ(flow.Handle(UninstallEnd::Failed), Commands{Prompt(Outcome::RemovalFailed)});
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToRemove);
    // A value no worker sends is no result; results that belong to no work under way change nothing.
    flow.Handle({Event::ActionPressed});
    EXPECT_EQ(flow.Handle(static_cast<UninstallEnd>(7)), Commands{});
    EXPECT_EQ(flow.CurrentPhase(), Phase::Removing);
    flow.Handle(UninstallEnd::Failed);
    EXPECT_EQ(flow.Handle(InstallEnd::Finished), Commands{});
    EXPECT_EQ(flow.Handle(Event::Code(Event::DownloadEnded, 303)), Commands{});
    EXPECT_EQ(flow.Handle(Event::Answer(Event::RestartAnswered, true)), Commands{});
}

TEST(Workflow, SecondRunDownloadsMountsInstallsAndKeepsTheDriveForTheNextPress) {
    Workflow flow;
    flow.Handle(Event::Answer(Event::ChecksPassed, true));
    EXPECT_EQ(flow.Handle({Event::ActionPressed}), Commands{Do(Command::ChooseDrive)});
    EXPECT_EQ(flow.Handle(Event::Drive("D:\\")), Commands{On(Command::MakeImageFolder, "D:\\")});
    EXPECT_EQ(flow.Handle(Event::Answer(Event::ImageFolderMade, true)), Commands{Do(Command::MakeImageFile)});
    // A partial image taken up again downloads as a new one does; the marker stays until installed.
    EXPECT_EQ(flow.Handle(ImageFileResult::Resumed),
              (Commands{Say(Command::NewWaitBox, L"正在下载，请稍等"), Do(Command::ShowProgress),
                        Do(Command::StartDownload), Do(Command::RunWaitBox)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::Downloading);
    EXPECT_EQ(flow.Handle(Event::Code(Event::DownloadEnded, 999)), Commands{});  // an unknown ending is no ending

    // 301 (already complete) is handled as 303.
    EXPECT_EQ(flow.Handle(Event::Code(Event::DownloadEnded, 301)),
              (Commands{Do(Command::HideProgress), Say(Command::SetWaitText, L"正在安装，请稍等"),
                        Do(Command::StartMount)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::Mounting);
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, true)), Commands{});
    EXPECT_EQ(flow.Handle(Event(MountEnd::Ready)), Commands{Do(Command::StartInstall)});
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, true)), Commands{});
    // A failed dismount: two prompts in a row, the box closed between them.
    EXPECT_EQ(flow.Handle(InstallEnd::DismountFailed),
              (Commands{Prompt(Outcome::DismountFailed), Say(Command::Log, L"卸载镜像文件失败")}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::Installing);
    EXPECT_EQ(flow.Handle({Event::WaitBoxCloseAsked}), Commands{Do(Command::CloseWaitBox)});
    EXPECT_EQ(flow.Handle(InstallEnd::Finished), (Commands{Do(Command::DeleteMarker), Prompt(Outcome::Installed)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);
    // The image was complete: nothing is left to delete when the engine goes.
    EXPECT_EQ(flow.Handle({Event::EngineReleased}), Commands{});

    EXPECT_EQ(flow.Handle({Event::ActionPressed}), Commands{Do(Command::MakeImageFile)});
}

TEST(Workflow, NothingStartsWithoutRoomFolderOrFileAndTheMarkerStays) {
    Workflow flow;
    flow.Handle(Event::Answer(Event::ChecksPassed, true));
    flow.Handle({Event::ActionPressed});
    EXPECT_EQ(flow.Handle(Event::Drive("")),
              Commands{Prompt(Outcome::NoRoom)});
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);

    flow.Handle({Event::ActionPressed});
    flow.Handle(Event::Drive("D:\\"));
    EXPECT_EQ(flow.Handle(Event::Answer(Event::ImageFolderMade, false, L"D:\\HaldenImage")),
              (Commands{Say(Command::Log, L"无法创建镜像文件夹 D:\\HaldenImage"), Prompt(Outcome::CannotSave)}));
    // The drive chosen first is tried again.
    EXPECT_EQ(flow.Handle({Event::ActionPressed}), Commands{On(Command::MakeImageFolder, "D:\\")});
    flow.Handle(Event::Answer(Event::ImageFolderMade, true));
    EXPECT_EQ(flow.Handle({ImageFileResult::OldFileStays, L"x.img (32)"}),
              (Commands{Say(Command::Log, L"旧的镜像文件无法删除 x.img (32)"),
                        Prompt(Outcome::OldImageStays)}));
    flow.Handle({Event::ActionPressed});
    EXPECT_EQ(flow.Handle({ImageFileResult::CannotCreate, L"x.img (5)"}),
              (Commands{Say(Command::Log, L"无法创建镜像文件 x.img (5)"), Prompt(Outcome::CannotSave)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);
}

// The image goes first, so that a full drive has room for the record, unless only the network spoiled
// it; the record says why.
TEST(Workflow, EveryFailedDownloadLogsItsCodeAndReasonBeforeThePromptAndKeepsOnlyWhatTheNetworkBroke) {
    const struct {
        int code;
        EngineFailure failure;
        std::wstring record;
        Outcome outcome;
    } endings[] = {
        {201, {}, L"下载失败 201", Outcome::SizeQueryFailed},
        {201, {DownloadHttpRefused, 404, -1, "HTTP 404 Not Found"}, L"下载失败 201 HTTP 404 Not Found",
         Outcome::SizeQueryFailed},
        {202, {DownloadCannotSave, 0, -1, "cannot open"}, L"下载失败 202 cannot open", Outcome::CannotSave},
        {203, {DownloadConnectionBroken, 206, -1, "Recv failure: Connection reset by peer"},
         L"下载失败 203 Recv failure: Connection reset by peer", Outcome::Interrupted},
        // A stall is a broken connection and a full disk a file that cannot be saved, whatever the code.
        {204, {DownloadStalled, 206, -1, "stalled"}, L"下载失败 204 stalled", Outcome::Interrupted},
        {204, {DownloadDiskFull, 206, -1, "No space left on device"}, L"下载失败 204 No space left on device",
         Outcome::CannotSave},
        {204, {DownloadCannotSave, 206, -1, "someone else changed x.img"}, L"下载失败 204 someone else changed x.img",
         Outcome::OtherDownloadError},
        // The status in front where the text does not name it; an address without its password; bytes
        // of the server's that are no text.
        {204, {DownloadServerError, 503, 120, "transfer closed \xff"}, L"下载失败 204 HTTP 503 transfer closed ?",
         Outcome::OtherDownloadError},
        {204, {DownloadTlsFailure, 0, -1, "SSL: https://admin:S3cret@host/ 证书"},
         L"下载失败 204 SSL: https://***@host/ 证书", Outcome::OtherDownloadError},
        {302, {}, L"下载失败 302", Outcome::DownloadAborted}};
    for (const auto &ending : endings) {
        Workflow flow = Downloading();
        // What only the network spoiled keeps its bytes for the next press.
        const DownloadFailureKind kind = ending.failure.kind;
        const bool kept = kind == DownloadConnectionBroken || kind == DownloadStalled || kind == DownloadServerError;
        Commands expected{Do(Command::HideProgress), Do(Command::CloseWaitBox), Do(Command::DeleteImage),
                          Say(Command::Log, ending.record), Prompt(ending.outcome)};
        if (kept) expected.erase(expected.begin() + 2);
        EXPECT_EQ(flow.Handle(Event::Ended(ending.code, ending.failure)), expected)
            << ending.code << " " << ending.failure.text;
        EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);
        EXPECT_EQ(flow.Handle(Event::Answer(Event::ImageDeleted, false, L"x.img (32)")), Commands{Say(Command::Log, L"镜像文件未删除 x.img (32)")});
        EXPECT_EQ(flow.Handle({Event::EngineReleased}), Commands{});  // deleted once, not again
    }
}

TEST(Workflow, MountAndInstallFailuresCloseTheBoxPromptAndLogInTheirOrder) {
    const struct {
        MountEnd end;
        Commands expected;
    } cases[] = {
        {MountEnd::NotOurs, {Do(Command::CloseWaitBox), Say(Command::Log, L"record"), Prompt(Outcome::MountFailed)}},
        {MountEnd::MountFailed,
         {Do(Command::CloseWaitBox), Prompt(Outcome::MountFailed), Say(Command::Log, L"挂载镜像文件失败 record")}},
        {MountEnd::NoSetup,
         {Do(Command::CloseWaitBox), Prompt(Outcome::NoSetup),
          Say(Command::Log, L"没有找到指定的安装装文件 record")}},
        {MountEnd::Unsigned,
         {Say(Command::Log, L"record"), Do(Command::CloseWaitBox),
          Prompt(Outcome::UnsignedSetup)}},
    };
    for (const auto &one : cases) {
        Workflow flow = Downloading();
        flow.Handle(Event::Code(Event::DownloadEnded, 303));
        EXPECT_EQ(flow.Handle({one.end, L"record"}), one.expected)
            << static_cast<int>(one.end);
        EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);
    }

    Workflow flow = Downloading();
    flow.Handle(Event::Code(Event::DownloadEnded, 303));
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, false)),
              (Commands{Do(Command::CloseWaitBox), Prompt(Outcome::MountFailed), Say(Command::Log, L"挂载镜像文件失败")}));
    flow.Handle({Event::ActionPressed});
    flow.Handle(ImageFileResult::Ready);
    flow.Handle(Event::Code(Event::DownloadEnded, 303));
    flow.Handle(Event(MountEnd::Ready));
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, false)),
              (Commands{Do(Command::CloseWaitBox), Prompt(Outcome::InstallFailed), Say(Command::Log, L"创建安装线程失败")}));

    flow = Installing();
    EXPECT_EQ(flow.Handle(InstallEnd::SetupFailed), (Commands{Prompt(Outcome::InstallFailed), Say(Command::Log, L"安装失败")}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);
}

// A close in every phase is answered: at once when nothing runs, after the abandoned download's box
// is down, or once the work under way has reported its last result.
TEST(Workflow, ACloseInEveryPhaseIsAnswered) {
    const Commands now{Do(Command::CloseNow)};
    const Commands later{Do(Command::RepeatClose)};

    Workflow checking;
    EXPECT_EQ(checking.Handle({Event::CloseRequested}), now);
    EXPECT_EQ(checking.Handle(Event::Answer(Event::ChecksPassed, true)), Commands{});  // closing: the run does not begin
    EXPECT_EQ(checking.CurrentPhase(), Phase::Closing);

    for (bool marker : {false, true}) {
        Workflow ready;
        ready.Handle(Event::Answer(Event::ChecksPassed, marker));
        EXPECT_EQ(ready.Handle({Event::CloseRequested}), now);
        EXPECT_EQ(ready.Handle({Event::ActionPressed}), Commands{});  // nothing new starts
        EXPECT_EQ(ready.Handle({Event::CloseRequested}), now);       // the same close, asked again
    }

    Workflow preparing;
    preparing.Handle(Event::Answer(Event::ChecksPassed, true));
    preparing.Handle({Event::ActionPressed});
    EXPECT_EQ(preparing.Handle({Event::CloseRequested}), now);
    EXPECT_EQ(preparing.Handle(Event::Drive("D:\\")), Commands{});

    // The transfer stops; the partial image stays for the next run to resume.
    Workflow downloading = Downloading();
    EXPECT_EQ(downloading.Handle({Event::CloseRequested}),
              (Commands{Do(Command::CloseWaitBox), Do(Command::HideProgress), Do(Command::RepeatClose)}));
    EXPECT_EQ(downloading.Handle(Event::Code(Event::DownloadEnded, 302)), Commands{});  // the engine stopping: no prompt
    EXPECT_EQ(downloading.Handle({Event::CloseRequested}), now);
    EXPECT_EQ(downloading.Handle({Event::EngineReleased}), Commands{});

    Workflow removing;
    removing.Handle(Event::Answer(Event::ChecksPassed, false));
    removing.Handle({Event::ActionPressed});
    removing.Handle(Event::Answer(Event::WorkerStarted, true));
    EXPECT_EQ(removing.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(removing.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(removing.Handle(UninstallEnd::Failed), (Commands{Prompt(Outcome::RemovalFailed), later.front()}));
    EXPECT_EQ(removing.Handle({Event::CloseRequested}), now);

    // The restart question still comes; 否 lets the close go on, 是 restarts.
    Workflow asking;
    asking.Handle(Event::Answer(Event::ChecksPassed, false));
    asking.Handle({Event::ActionPressed});
    asking.Handle(Event::Answer(Event::WorkerStarted, true));
    asking.Handle({Event::CloseRequested});
    EXPECT_EQ(asking.Handle(UninstallEnd::Done), Commands{Do(Command::AskRestart)});
    EXPECT_EQ(asking.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(asking.Handle(Event::Answer(Event::RestartAnswered, false)), later);
    Workflow restarting;
    restarting.Handle(Event::Answer(Event::ChecksPassed, false));
    restarting.Handle({Event::ActionPressed});
    restarting.Handle(Event::Answer(Event::WorkerStarted, true));
    restarting.Handle(UninstallEnd::Done);
    EXPECT_EQ(restarting.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(restarting.Handle(Event::Answer(Event::RestartAnswered, true)), (Commands{Do(Command::RecordRestartFeedback), Do(Command::Restart)}));
    EXPECT_EQ(restarting.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(restarting.Handle(Event::Code(Event::RestartFailed, 5)).back(), later.front());

    Workflow mounting = Downloading();
    mounting.Handle(Event::Code(Event::DownloadEnded, 303));
    EXPECT_EQ(mounting.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(mounting.Handle(Event(MountEnd::NoSetup)).back(), later.front());
    EXPECT_EQ(mounting.CurrentPhase(), Phase::Closing);

    // The close waits for the worker's last message, not for the one before it.
    Workflow installing = Installing();
    EXPECT_EQ(installing.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(installing.Handle(InstallEnd::DismountFailed).size(), 2u);
    EXPECT_EQ(installing.Handle(InstallEnd::Finished),
              (Commands{Do(Command::DeleteMarker), Prompt(Outcome::Installed), later.front()}));
    EXPECT_EQ(installing.Handle({Event::ActionPressed}), Commands{});
    EXPECT_EQ(installing.Handle({Event::EngineReleased}), Commands{});  // the installed image is not the program's to delete
}

// With a SHA-256 asked for, the finished image is checked before the mount; one that differs is
// made anew and downloaded once more in the same box, and refused and deleted the second time.
TEST(Workflow, AnImageWithAnotherDigestIsDownloadedOnceMoreThenRefused) {
    Workflow flow;
    flow.CheckImageDigest(true);
    flow.Handle(Event::Answer(Event::ChecksPassed, true));
    flow.Handle({Event::ActionPressed});
    flow.Handle(Event::Drive("D:\\"));
    flow.Handle(Event::Answer(Event::ImageFolderMade, true));
    flow.Handle(ImageFileResult::Ready);
    const Commands verify{Do(Command::HideProgress), Say(Command::SetWaitText, L"正在校验，请稍等"), Do(Command::StartVerify)};
    EXPECT_EQ(flow.Handle(Event::Code(Event::DownloadEnded, 303)), verify);
    EXPECT_EQ(flow.Handle(Event::Answer(Event::WorkerStarted, true)), Commands{});
    EXPECT_EQ(flow.Handle(Event::Answer(Event::Verified, false, L"differs")),
              (Commands{Say(Command::Log, L"differs"), Say(Command::SetWaitText, L"正在下载，请稍等"), Do(Command::DeleteImage),
                        Do(Command::MakeImageFile)}));
    EXPECT_EQ(flow.Handle(ImageFileResult::Ready), (Commands{Do(Command::ShowProgress), Do(Command::StartDownload)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::Downloading);
    EXPECT_EQ(flow.Handle(Event::Code(Event::DownloadEnded, 303)), verify);
    EXPECT_EQ(flow.Handle(Event::Answer(Event::Verified, false, L"differs")),
              (Commands{Say(Command::Log, L"differs"), Do(Command::CloseWaitBox), Do(Command::DeleteImage),
                        Prompt(Outcome::ImageCorrupt)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::ReadyToInstall);

    // The next press has its second download again; a match goes on to the mount.
    flow.Handle({Event::ActionPressed});
    flow.Handle(ImageFileResult::Ready);
    flow.Handle(Event::Code(Event::DownloadEnded, 303));
    EXPECT_EQ(flow.Handle(Event::Answer(Event::Verified, false, L"differs")).back(), Do(Command::MakeImageFile));
    // An image that cannot be made anew closes the first download's box before its prompt.
    EXPECT_EQ(flow.Handle({ImageFileResult::CannotCreate, L"x.img (5)"}),
              (Commands{Do(Command::CloseWaitBox), Say(Command::Log, L"无法创建镜像文件 x.img (5)"), Prompt(Outcome::CannotSave)}));
    flow.Handle({Event::ActionPressed});
    flow.Handle(ImageFileResult::Ready);
    flow.Handle(Event::Code(Event::DownloadEnded, 301));
    EXPECT_EQ(flow.Handle(Event::Answer(Event::Verified, true, L"matches")),
              (Commands{Say(Command::Log, L"matches"), Say(Command::SetWaitText, L"正在安装，请稍等"), Do(Command::StartMount)}));
    EXPECT_EQ(flow.CurrentPhase(), Phase::Mounting);

    // A close while the image is read waits for the result, and then nothing more starts.
    Workflow closing;
    closing.CheckImageDigest(true);
    closing.Handle(Event::Answer(Event::ChecksPassed, true));
    closing.Handle({Event::ActionPressed});
    closing.Handle(Event::Drive("D:\\"));
    closing.Handle(Event::Answer(Event::ImageFolderMade, true));
    closing.Handle(ImageFileResult::Ready);
    closing.Handle(Event::Code(Event::DownloadEnded, 303));
    EXPECT_EQ(closing.Handle({Event::CloseRequested}), Commands{});
    EXPECT_EQ(closing.Handle(Event::Answer(Event::Verified, true, L"matches")),
              (Commands{Say(Command::Log, L"matches"), Do(Command::CloseWaitBox), Do(Command::RepeatClose)}));
    EXPECT_EQ(closing.CurrentPhase(), Phase::Closing);
}
