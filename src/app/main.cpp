// CineShelf: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "app/main_window.h"
#include "cineshelf_version.h"
#include "core/film_library.h"
#include "library/memory_reuse.h"
#include "library/settings.h"
#include "platform/qt_translations.h"
#include "platform/resource_archive.h"
#include "style/theme.h"

int main(int argc, char** argv) {
    cineshelf::KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    cineshelf::LoadQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("CineShelf"));
    QApplication::setApplicationVersion(QString::fromLatin1(cineshelf::kCineShelfVersion));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "CineShelf 影片库。设置与数据在数据文件夹: 环境变量 CINESHELF_HOME 指定的文件夹; "
        "否则为可写的程序文件夹 (可执行文件所在的文件夹); 安装版为 "
        "$XDG_DATA_HOME/cineshelf (默认 ~/.local/share/cineshelf)。"));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"), QStringLiteral("窗口显示后把截图存入 FILE 并退出 (用于检查)"),
        QStringLiteral("FILE"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("截图前等待的毫秒数 (默认 1500)"),
                                   QStringLiteral("MS"), QStringLiteral("1500"));
    options.addOption(screenshot);
    options.addOption(delay);
    options.addPositionalArgument(
        QStringLiteral("路径"), QStringLiteral("启动后导入这些视频文件或文件夹 (如同拖放到窗口上)"),
        QStringLiteral("[路径...]"));
    options.process(app);

    QString error;
    if (!cineshelf::RegisterResourceArchive(&error)) {
        std::fprintf(stderr, "cineshelf: %s\n", qPrintable(error));
        return 1;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("cineshelf"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("cineshelf"), QIcon(QStringLiteral(":/cineshelf.svg"))));
    cineshelf::ApplyDarkTheme(app);
    cineshelf::LoadSettings();

    cineshelf::FilmLibrary library;
    cineshelf::MainWindow window(library);
    try {
        window.InitMainWindow();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cineshelf: %s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("CineShelf"), QString::fromUtf8(e.what()));
        return 1;
    }
    // The first size fits the screen's free area (a small screen, or a large scale factor).
    if (QScreen* screen = window.screen()) window.FitToScreen(screen->availableGeometry());
    window.show();
    if (const QStringList paths = options.positionalArguments(); !paths.isEmpty()) {
        QStringList absolute;
        for (const QString& path : paths) absolute << QFileInfo(path).absoluteFilePath();
        window.ImportPaths(absolute);
    }
    if (options.isSet(screenshot)) {
        QTimer::singleShot(options.value(delay).toInt(), &window, [&] {
            window.grab().save(options.value(screenshot));
            window.close();
        });
    }
    const int code = app.exec();
    window.Shutdown();
    return code;
}
