// Printing a graphics window's picture: one PDF page, the picture scaled to
// fit the printable area of the default destination's paper, sent to that
// destination.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dgdevices/printer/print_handles.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {


// Draws a picture on a one-page PDF in memory and sends it to the default destination.
// win_print_picture takes the paper and margins from default_paper, converts them to points and
// has win_picture_pdf draw the page. The PDF is complete before a job is created, so a drawing
// failure leaves nothing in the queue. The go_on callback is asked before the job is created and
// again once the document is sent.
constexpr const char *kFallbackMedia = "na_letter_8.5x11in";

// The destination's default paper: the server's, else its media option,
// else US letter with no margins.
cups_size_t default_paper(cups_dest_t *dest, cups_dinfo_t *info) {
  cups_size_t size{};
  if (info && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) return size;
  const char *media = cupsGetOption("media", dest->num_options, dest->options);
  if (media && info && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, media, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    return size;
  pwg_media_t *m = media ? pwgMediaForPWG(media) : nullptr;
  if (!m) m = pwgMediaForPWG(kFallbackMedia);
  // Starts from zeros again, so the margins are 0 and nothing remains of a failed lookup.
  size = cups_size_t{};
  // With no paper found at all, the size stays zero and win_picture_pdf refuses the page.
  if (m) {
    std::snprintf(size.media, sizeof size.media, "%s", m->pwg);
    size.width = m->width;
    size.length = m->length;
  }
  return size;
}

// Cairo calls this for each piece of the PDF it writes; the closure is the string that gathers
// them.
cairo_status_t collect(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool win_picture_pdf(const std::uint32_t *rgb, int width, int height, double page_width, double page_height,
                     double left, double top, double area_width, double area_height, std::string *pdf) {
  pdf->clear();
  if (!rgb || width <= 0 || height <= 0 || page_width <= 0 || page_height <= 0) return false;
  CairoSurfacePtr page(cairo_pdf_surface_create_for_stream(collect, pdf, page_width, page_height));
  CairoSurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS)
    return false;
  // Cairo requires a flush before its pixels are written directly and the dirty mark afterwards,
  // or it may draw stale contents.
  cairo_surface_flush(picture.get());
  unsigned char *bits = cairo_image_surface_get_data(picture.get());
  const int stride = cairo_image_surface_get_stride(picture.get());
  // Copied row by row because cairo's stride may be wider than width * 4.
  for (int y = 0; y < height; ++y)
    std::memcpy(bits + static_cast<std::ptrdiff_t>(y) * stride, rgb + static_cast<std::ptrdiff_t>(y) * width,
                static_cast<size_t>(width) * 4);
  cairo_surface_mark_dirty(picture.get());
  {
    // The block ends the drawing context before the page surface is finished.
    CairoPtr cr(cairo_create(page.get()));
    // Largest scale that fits the area, the picture centred in it.
    if (area_width <= 0 || area_height <= 0) {
      left = top = 0;
      area_width = page_width;
      area_height = page_height;
    }
    // A 1080 x 720 picture in a 540 x 720 area gets min(0.5, 1) = 0.5, so it covers 540 x 360 and
    // starts 180 points below the area's top.
    const double scale = std::min(area_width / width, area_height / height);
    // Moved before scaling, so the offset counts in points and not in picture pixels.
    cairo_translate(cr.get(), left + (area_width - scale * width) / 2, top + (area_height - scale * height) / 2);
    cairo_scale(cr.get(), scale, scale);
    cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
    // The filter belongs to the source pattern, so it is set after the source. Enlarged pixels
    // keep hard edges.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr.get(), 0, 0, width, height);
    cairo_fill(cr.get());
    cairo_show_page(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  // Finishing writes the rest of the PDF through collect, so status and length are tested after
  // it.
  cairo_surface_finish(page.get());
  return cairo_surface_status(page.get()) == CAIRO_STATUS_SUCCESS && !pdf->empty();
}

bool win_print_picture(const std::uint32_t *rgb, int width, int height, bool (*go_on)()) {
  CupsDestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest || !dest->name) return false;
  CupsInfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  const cups_size_t paper = default_paper(dest.get(), info.get());
  // Sizes in hundredths of millimetres, the page in points.
  constexpr double kPoints = 72.0 / 2540.0;
  // US letter, 21590 x 27940, becomes 612 x 792 points.
  const double page_width = paper.width * kPoints, page_height = paper.length * kPoints;
  const double area_width = (paper.width - paper.left - paper.right) * kPoints;
  const double area_height = (paper.length - paper.top - paper.bottom) * kPoints;
  std::string pdf;
  if (!win_picture_pdf(rgb, width, height, page_width, page_height, paper.left * kPoints, paper.top * kPoints,
                       area_width, area_height, &pdf))
    return false;
  if (go_on && !go_on()) return false;
  cups_option_t *options = nullptr;
  int n = 0;
  if (paper.media[0]) n = cupsAddOption("media", paper.media, n, &options);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, "JIX graphics window", n, options);
  cupsFreeOptions(n, options);
  if (job <= 0) return false;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, "JIX graphics window", CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The job already exists on the server, so it is withdrawn when its document cannot be
    // started.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
    return false;
  }
  const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  // Called even after a failed write, to end the request. Status codes up to this one are the
  // successful ones.
  const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) <= IPP_STATUS_OK_CONFLICTING;
  // A cancel that came while the data was being sent withdraws the finished job.
  if (written && finished && go_on && !go_on()) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
    return false;
  }
  return written && finished;
}

}  // namespace jix
