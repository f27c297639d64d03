// Saves a picture of the whole X screen, for screenshots of the program
// running under xvfb-run:  screengrab OUT.png [SECONDS_TO_WAIT]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: screengrab AUSGABE.png [SEKUNDEN]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  if (argc > 2) QThread::msleep(static_cast<unsigned long>(std::atof(argv[2]) * 1000));
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "screengrab: Bild konnte nicht gespeichert werden\n");
    return 1;
  }
  return 0;
}
