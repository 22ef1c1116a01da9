#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zorvan Pro BETA"));
    window.setCentralWidget(new QTextEdit(&window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
