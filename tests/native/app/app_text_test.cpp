#include <gtest/gtest.h>

#include "app/exit_codes.h"
#include "app/image_source.h"
#include "app/main_layout.h"
#include "app/self_removal.h"
#include "app/workflow_text.h"

using skin::Rect;

namespace {

// Widths the bottom row is measured by in 宋体 at 12 pixels: 14 characters of 12, 6 of 6 pixels.
const MainTextWidths kSongti12 = {204, 48};

}  // namespace

TEST(MainLayout, ControlsAtScaleOneAndAt120Dpi) {
    // The pair: the background at 1.2, the layer in its shadow, and a caption band that leaves 86
    // pixels to the minimise and close buttons.
    const skin::Size background = skin::BackgroundSize(kMainPair, 1.2f);
    EXPECT_EQ(background.width, 492);
    EXPECT_EQ(background.height, 733);
    EXPECT_EQ(skin::LayerRectInBackground({0, 0, 410, 611}, kMainPair, 1.0f), skin::RectOfSize(5, 4, 400, 600));
    EXPECT_TRUE(skin::InCaptionBand({0, 0, 400, 600}, 313, 10, kMainPair, 1.0f));
    EXPECT_FALSE(skin::InCaptionBand({0, 0, 400, 600}, 314, 10, kMainPair, 1.0f));

    const MainLayout one = LayOutMain({0, 0, 400, 600}, 1.0f, kSongti12);
    EXPECT_EQ(one.action, skin::RectOfSize(77, 270, 246, 47));
    EXPECT_EQ(one.actionSlice, one.action);
    EXPECT_EQ(one.close, skin::RectOfSize(368, 0, 26, 34));
    EXPECT_EQ(one.minimise, skin::RectOfSize(340, 0, 26, 34));
    EXPECT_EQ(one.progress, (Rect{25, 333, 375, 353}));
    EXPECT_EQ(one.moreTools, skin::RectOfSize(50, 540, 58, 18));
    // c = 204 / 14 = 14: the tick box holds its cell and "同意", the link follows 6 pixels on.
    EXPECT_EQ(one.tick, (Rect{8, 575, 8 + 16 + 28 + 2, 595}));
    EXPECT_EQ(one.agreement, (Rect{60, 575, 60 + 196, 595}));
    EXPECT_EQ(one.feedback, (Rect{400 - 60 - 6, 575, 394, 595}));

    // 120 dpi: the layer is 480 x 720 and everything is scaled from the artwork.
    const MainLayout big = LayOutMain({0, 0, 480, 720}, 1.2f, kSongti12);
    EXPECT_EQ(big.action, skin::RectOfSize(92, 324, 295, 56));
    EXPECT_EQ(big.actionSlice, (Rect{77, 270, 323, 317}));
    EXPECT_EQ(big.close, skin::RectOfSize(442, 0, 31, 40));  // 480 - 37.44
    EXPECT_EQ(big.title, skin::RectOfSize(225, 19, 168, 18));
    EXPECT_EQ(big.progress, (Rect{30, 399, 450, 423}));
    EXPECT_EQ(big.progressSlice, (Rect{25, 333, 375, 353}));
    EXPECT_EQ(big.moreTools, skin::RectOfSize(60, 648, 69, 21));
    EXPECT_EQ(big.tick.top, 689);  // 720 - 25 x 1.2f, truncated: the float scale is a hair above 1.2
    EXPECT_EQ(big.tick.right, 9 + 19 + 28 + 2);
}

// Each outcome by the engine's ending, its prompt and the exit code of the run without windows.
TEST(WorkflowText, EndingsOutcomesPromptsAndExitCodes) {
    EXPECT_EQ(EndingOf(303), DownloadEnding::Complete);
    EXPECT_EQ(EndingOf(301), DownloadEnding::Complete);  // already complete: mount it as well
    EXPECT_EQ(EndingOf(0), DownloadEnding::Unknown);
    EXPECT_EQ(EndingOf(205), DownloadEnding::Unknown);
    const struct {
        int code;
        const wchar_t *prompt;
        int exitCode;
    } failures[] = {{201, L"网络问题获取失败！", 1231}, {202, L"下载文件保存失败！", 29}, {203, L"网络中断！", 1236},
                    {204, L"其他错误！", kExitFatal},  {302, L"暂停下载！", 1223}};
    for (const auto &failure : failures) {
        const Outcome outcome = OutcomeOf(EndingOf(failure.code));
        EXPECT_STREQ(PromptText(outcome), failure.prompt) << failure.code;
        EXPECT_EQ(ExitCodeFor(outcome), failure.exitCode) << failure.code;
    }
    const struct {
        Outcome outcome;
        const wchar_t *prompt;
        int exitCode;
    } others[] = {{Outcome::Installed, L"安装完成！", 0},
                  {Outcome::RestartRefused, L"无法自动重启电脑，请手动重启电脑，然后再次运行本软件进行下载安装。", 3010},
                  {Outcome::NoRoom, L"磁盘空间不足，请保证磁盘10GB以上可用空间！", 112},
                  {Outcome::OldImageStays, L"上次下载的镜像文件无法删除，请关闭正在使用它的程序后重试！", 32},
                  {Outcome::NoSetup, L"没有找到指定的安装装文件！", 2},
                  {Outcome::UnsignedSetup, L"安装程序的数字签名无效，未安装任何内容！", 577},
                  {Outcome::MountFailed, L"挂载镜像文件失败！", kExitFatal},
                  {Outcome::InstallFailed, L"安装失败！", kExitFatal},
                  {Outcome::DismountFailed, L"卸载镜像文件失败！", kExitFatal},
                  {Outcome::RemovalFailed, L"卸载失败！", kExitFatal}};
    for (const auto &other : others) {
        EXPECT_STREQ(PromptText(other.outcome), other.prompt) << static_cast<int>(other.outcome);
        EXPECT_EQ(ExitCodeFor(other.outcome), other.exitCode) << static_cast<int>(other.outcome);
    }
}

TEST(WorkflowText, AddressesLoseTheirUserInformation) {
    EXPECT_EQ(WithoutUserInfo(L"Halden.exe /quiet /source \"https://admin:S3cret@mirror.example/a@b/x.img\" /log l.txt"),
              L"Halden.exe /quiet /source \"https://***@mirror.example/a@b/x.img\" /log l.txt");
    EXPECT_EQ(WithoutUserInfo(L"下载 http://u:p@w@host:8080?x=@y 到 C:\\x, ftp://a@b"), L"下载 http://***@host:8080?x=@y 到 C:\\x, ftp://***@b");
    EXPECT_EQ(WithoutUserInfo(L"https://mirror.example/x@y.img mail@example.org"), L"https://mirror.example/x@y.img mail@example.org");
}

TEST(ImageSource, MirrorAddressReplacesTheDefaultOnlyWhenUsable) {
    bool refused = true;
    EXPECT_EQ(ChooseImageUrl(nullptr, refused), kImageUrl);
    EXPECT_FALSE(refused);
    EXPECT_EQ(ChooseImageUrl("https://mirror.example/office/HomeStudent2019Retail.img?x=1", refused),
              "https://mirror.example/office/HomeStudent2019Retail.img?x=1");
    EXPECT_FALSE(refused);
    for (const char *bad : {"ftp://mirror/x.img", "https://", "https://a b/x.img", "file:///c:/x.img"}) {
        EXPECT_EQ(ChooseImageUrl(bad, refused), kImageUrl) << bad;
        EXPECT_TRUE(refused) << bad;
    }
    EXPECT_EQ(ChooseImageUrl(("https://m/" + std::string(502, 'a')).c_str(), refused), kImageUrl);  // 512 bytes
    EXPECT_EQ(ImagePathInFolder(ImageFolderOnRoot("D:\\")), "D:\\HaldenImage\\HomeStudent2019Retail.img");
    EXPECT_EQ(ImageFolderOnRoot("D:", "5f0c9a1e"), "D:\\HaldenImage-5f0c9a1e");
    EXPECT_EQ(ImagePathInFolder("D:\\" + std::string(227, 'f')), "");  // 256 bytes
}

TEST(SelfRemoval, RemovesOnlyTheShippedFilesAndThenTheFolderIfEmpty) {
    const std::wstring folder = L"C:\\Users\\Li Wei\\Downloads";
    const std::wstring parameters = SelfRemovalParameters(folder, L"Halden (1).exe");
    EXPECT_EQ(parameters.rfind(L"/C timeout /t 3 /nobreak & del /f /q ", 0), 0u) << parameters;
    for (const wchar_t *file : {L"Halden (1).exe", L"Dravlin.dll", L"libcurl.dll", L"QuorinFeedbackInformation.dll",
                                L"O15CTRRemove.diagcab", L"cssemerg97275.diagcab"}) {
        EXPECT_NE(parameters.find(L"\"" + folder + L"\\" + file + L"\""), std::wstring::npos) << file;
    }
    // The folder itself only without /s: a folder that still holds the user's files stays.
    EXPECT_EQ(parameters.substr(parameters.find(L" & rmdir")), L" & rmdir \"" + folder + L"\"");
    EXPECT_EQ(parameters.find(L"/s"), std::wstring::npos);
    // A drive root would name that drive's current folder; '%' is expanded even inside quotes.
    EXPECT_TRUE(SelfRemovalParameters(L"D:", L"Halden.exe").empty());
    EXPECT_TRUE(SelfRemovalParameters(L"C:\\100%done%", L"Halden.exe").empty());
}
