// CineShelf: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/main_window.h"
#include "cineshelf_version.h"
#include "core/film_library.h"
#include "library/memory_reuse.h"
#include "library/settings.h"
#include "platform/qt_translations.h"
#include "platform/resource_archive.h"
#include "style/theme.h"

namespace {

// The program's command line, described the same way for both parses.
struct ProgramOptions {
    // parser is declared before help and version, so it exists when these initializers call it;
    // screenshot and delay are added in the body.
    ProgramOptions() : help(parser.addHelpOption()), version(parser.addVersionOption()) {
        parser.setApplicationDescription(QStringLiteral(
            "CineShelf 影片库。设置与数据在数据文件夹: 环境变量 CINESHELF_HOME 指定的文件夹; "
            "否则为可写的程序文件夹 (可执行文件所在的文件夹); 安装版为 "
            "$XDG_DATA_HOME/cineshelf (默认 ~/.local/share/cineshelf)。"));
        parser.addOption(screenshot);
        parser.addOption(delay);
        parser.addPositionalArgument(
            QStringLiteral("路径"),
            QStringLiteral("启动后导入这些视频文件或文件夹 (如同拖放到窗口上)"),
            QStringLiteral("[路径...]"));
    }

    QCommandLineParser parser;
    const QCommandLineOption help;
    const QCommandLineOption version;
    const QCommandLineOption screenshot{
        QStringLiteral("screenshot"), QStringLiteral("窗口显示后把截图存入 FILE 并退出 (用于检查)"),
        QStringLiteral("FILE")};
    const QCommandLineOption delay{QStringLiteral("screenshot-delay"),
                                   QStringLiteral("截图前等待的毫秒数 (默认 1500)"),
                                   QStringLiteral("MS"), QStringLiteral("1500")};
};

// --help and --version answered before the window system starts, so that they need no
// display; nothing when the arguments ask for neither. The window's own parse reports
// anything it does not understand (the window system's options are its to know).
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
    // The core application may take arguments out; the window's application gets them all.
    int count = argc;
    // A copy of argv with a closing null: the core application may remove arguments from its copy,
    // while argc and argv stay whole for the window's application.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    // The core application lives only for this function, so it is gone before main creates the
    // QApplication.
    const QCoreApplication core(count, arguments.data());
    ProgramOptions options;
    // parse, unlike process, neither exits nor reports on options it does not know; those are left
    // to the window's parse.
    options.parser.parse(QCoreApplication::arguments());
    if (options.parser.isSet(options.version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    // help-all is checked by name because it has no option object here.
    if (options.parser.isSet(options.help) || options.parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(options.parser.helpText()), stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    cineshelf::KeepFreedMemoryForReuse();
    QCoreApplication::setApplicationName(QStringLiteral("CineShelf"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(cineshelf::kCineShelfVersion));
    // Returns 0 after printing the version or the help; otherwise startup goes on.
    if (const std::optional<int> answered = AnswerWithoutWindow(argc, argv)) return *answered;

    QApplication app(argc, argv);
    cineshelf::LoadQtTranslations(app);
    ProgramOptions programOptions;
    QCommandLineParser& options = programOptions.parser;
    // process reports unknown options and exits, and answers help and version again here.
    options.process(app);
    const QCommandLineOption& screenshot = programOptions.screenshot;
    const QCommandLineOption& delay = programOptions.delay;

    QString error;
    // Registered before the icon's fallback ":/cineshelf.svg" is read below; failure ends the
    // program with code 1.
    if (!cineshelf::RegisterResourceArchive(&error)) {
        std::fprintf(stderr, "cineshelf: %s\n", qPrintable(error));
        return 1;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("cineshelf"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("cineshelf"), QIcon(QStringLiteral(":/cineshelf.svg"))));
    cineshelf::ApplyDarkTheme(app);
    // Loaded before the window is made, since InitMainWindow and the library read GetSettings.
    cineshelf::LoadSettings();

    cineshelf::FilmLibrary library;
    cineshelf::MainWindow window(library);
    try {
        // A failure to open is printed to stderr and shown in a message box, and the program exits
        // with 1.
        window.InitMainWindow();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cineshelf: %s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("CineShelf"), QString::fromUtf8(e.what()));
        return 1;
    }
    // The first size fits the screen's free area (a small screen, or a large scale factor).
    if (QScreen* screen = window.screen()) window.FitToScreen(screen->availableGeometry());
    window.show();
    // Each path is made absolute against the current folder before it is imported.
    if (const QStringList paths = options.positionalArguments(); !paths.isEmpty()) {
        QStringList absolute;
        for (const QString& path : paths) absolute << QFileInfo(path).absoluteFilePath();
        window.ImportPaths(absolute);
    }
    if (options.isSet(screenshot)) {
        // The delay defaults to 1500 ms; a value that is not a number reads as 0. The lambda
        // captures by reference: window and options outlive app.exec.
        QTimer::singleShot(options.value(delay).toInt(), &window, [&] {
            window.grab().save(options.value(screenshot));
            window.close();
        });
    }
    const int code = app.exec();
    // Called after the loop as well as from closeEvent; its guard makes the second call return at
    // once.
    window.Shutdown();
    return code;
}
