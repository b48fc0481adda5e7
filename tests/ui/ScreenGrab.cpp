// Saves what the X display shows after a delay, cut to the area that is not the
// empty (black) root window: the screenshot of a program started beside it.
// Usage: qb_screen_grab FILE.png [DELAY_MS]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace {

QRect ShownArea(const QImage& image) {
  QRect area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) area |= QRect(x, y, 1, 1);
  return area;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: %s FILE.png [DELAY_MS]\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  QThread::msleep(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 5000);
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QRect area = ShownArea(screen);
  if (area.isEmpty()) {
    std::fprintf(stderr, "The display shows nothing\n");
    return 1;
  }
  if (!screen.copy(area).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "Cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %dx%d\n", argv[1], area.width(), area.height());
  return 0;
}
