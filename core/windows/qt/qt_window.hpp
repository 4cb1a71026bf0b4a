// The image window of the Qt back end: a top-level widget that shows its
// image 1:1 and turns Qt's events into the layer's messages.
#pragma once

#include <QImage>
#include <QWidget>

#include "windows/winsys.hpp"

namespace jix::winsys {
class QtBackend;
}

class JIXL1GraphicWindow : public QWidget {
  Q_OBJECT

 public:
  JIXL1GraphicWindow(jix::winsys::QtBackend &backend, jix::winsys::WindowId id, jix::winsys::WindowProc proc);

  jix::winsys::WindowId id() const { return id_; }
  // Stops delivering messages (the window is going).
  void detach() { proc_ = nullptr; }
  jix::winsys::WindowProc proc() const { return proc_; }
  QImage &image() { return image_; }
  // The area shown but not yet drawn by the window's owner: cleared and a
  // paint message queued (first showing and growth).
  void expose_new_area();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  long send(jix::winsys::Message &message);
  void mouse(jix::winsys::MsgKind kind, QMouseEvent *event);

  jix::winsys::QtBackend &backend_;
  jix::winsys::WindowId id_;
  jix::winsys::WindowProc proc_;
  QImage image_;
  int exposed_width_ = 0, exposed_height_ = 0;
};
