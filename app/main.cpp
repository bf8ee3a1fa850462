#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Sablecrest");
  QMainWindow w;
  w.setWindowTitle("Sablecrest");
  w.show();
  return app.exec();
}
