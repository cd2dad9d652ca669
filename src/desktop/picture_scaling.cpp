#include "desktop/picture_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <memory>

#include <jpeglib.h>
#include <webp/decode.h>

namespace desktop {

namespace {

constexpr int jpeg_quality = 90;

// libjpeg reports a fault by calling error_exit, which must not return: it jumps back to the setjmp
// at the top of the method that called libjpeg, which then returns false. Those methods keep no
// locals with destructors, since the jump skips them; the structures live on the heap.
struct JpegError {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

[[noreturn]] void jump_on_jpeg_error(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void ignore_jpeg_message(j_common_ptr) {}

void use_error_handler(JpegError& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_on_jpeg_error;
  error.manager.output_message = ignore_jpeg_message;
}

class JpegReader {
 public:
  JpegReader() : state_(std::make_unique<State>()) {
    state_->info.err = &state_->error.manager;
    use_error_handler(state_->error);
    jpeg_create_decompress(&state_->info);
  }
  ~JpegReader() { jpeg_destroy_decompress(&state_->info); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  bool read_header(std::string_view encoded) {
    if (setjmp(state_->error.jump)) return false;
    jpeg_mem_src(&state_->info, reinterpret_cast<const unsigned char*>(encoded.data()),
                 static_cast<unsigned long>(encoded.size()));
    jpeg_read_header(&state_->info, TRUE);
    return true;
  }
  int full_width() const { return static_cast<int>(state_->info.image_width); }
  int full_height() const { return static_cast<int>(state_->info.image_height); }

  // Starts decoding at the smallest of libjpeg's scales (eighths) that is still at least
  // `least_width` wide: scaling inside the decoder costs a fraction of decoding at full size.
  bool start(int least_width) {
    if (setjmp(state_->error.jump)) return false;
    jpeg_decompress_struct& info = state_->info;
    info.out_color_space = JCS_RGB;
    info.scale_denom = 8;
    info.scale_num = 8;
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
      if ((static_cast<long>(info.image_width) * eighths + 7) / 8 >= least_width) {
        info.scale_num = eighths;
        break;
      }
    }
    jpeg_start_decompress(&info);
    return true;
  }
  int width() const { return static_cast<int>(state_->info.output_width); }
  int height() const { return static_cast<int>(state_->info.output_height); }

  bool read_row(std::uint8_t* row) {
    if (setjmp(state_->error.jump)) return false;
    JSAMPROW rows[] = {row};
    return jpeg_read_scanlines(&state_->info, rows, 1) == 1;
  }

  // A damaged picture only warns (libjpeg fills what is missing with grey): it counts as unread,
  // so that the page gets the file as it is rather than a grey copy.
  bool finish() {
    if (setjmp(state_->error.jump)) return false;
    jpeg_finish_decompress(&state_->info);
    return state_->error.manager.num_warnings == 0;
  }

 private:
  struct State {
    jpeg_decompress_struct info{};
    JpegError error;
  };
  std::unique_ptr<State> state_;
};

// Baseline, not progressive: a progressive picture makes the web view's decoder hold every
// coefficient of the picture until its last scan.
class JpegWriter {
 public:
  JpegWriter() : state_(std::make_unique<State>()) {
    state_->info.err = &state_->error.manager;
    use_error_handler(state_->error);
    jpeg_create_compress(&state_->info);
  }
  ~JpegWriter() {
    jpeg_destroy_compress(&state_->info);
    std::free(state_->buffer);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;

  bool start(int width, int height) {
    if (setjmp(state_->error.jump)) return false;
    jpeg_compress_struct& info = state_->info;
    jpeg_mem_dest(&info, &state_->buffer, &state_->size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, jpeg_quality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    return true;
  }

  bool write_row(const std::uint8_t* row) {
    if (setjmp(state_->error.jump)) return false;
    // libjpeg's row type is not const, but compressing only reads the row.
    JSAMPROW rows[] = {const_cast<JSAMPLE*>(row)};
    return jpeg_write_scanlines(&state_->info, rows, 1) == 1;
  }

  bool finish(std::string* out) {
    if (setjmp(state_->error.jump)) return false;
    jpeg_finish_compress(&state_->info);
    out->assign(reinterpret_cast<const char*>(state_->buffer), state_->size);
    return true;
  }

 private:
  struct State {
    jpeg_compress_struct info{};
    JpegError error;
    unsigned char* buffer = nullptr;  // grown by libjpeg with malloc
    unsigned long size = 0;
  };
  std::unique_ptr<State> state_;
};

// For each target column (or row), the first source one it covers and the weight of each source
// one from there; the weights of one target sum to 1.
struct Coverage {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Coverage> coverage(int source, int target) {
  std::vector<Coverage> result(static_cast<std::size_t>(target));
  const double step = static_cast<double>(source) / target;
  for (int t = 0; t < target; ++t) {
    const double start = t * step;
    const double end = std::min<double>(source, (t + 1) * step);
    Coverage& cover = result[static_cast<std::size_t>(t)];
    cover.first = static_cast<int>(start);
    for (int s = cover.first; s < source && s < end; ++s)
      cover.weights.push_back(static_cast<float>((std::min<double>(end, s + 1) - std::max<double>(start, s)) / step));
  }
  return result;
}

std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

// Shrinks a picture that arrives row by row and hands on each target row as soon as it is
// complete, so that no whole picture is ever held: each target pixel is the average of the source
// area it covers. A source row adds to at most two target rows, since the target is no larger.
class RowShrinker {
 public:
  RowShrinker(int source_width, int source_height, int width, int height)
      : columns_(coverage(source_width, width)),
        rows_(coverage(source_height, height)),
        narrow_(static_cast<std::size_t>(width) * 3),
        current_(narrow_.size()),
        following_(narrow_.size()),
        out_(narrow_.size()) {}

  // Takes the next source row; `emit(row)` receives every target row it completes and may refuse
  // it by returning false.
  template <class Emit>
  bool add(const std::uint8_t* row, Emit&& emit) {
    const int source_row = next_source_row_++;
    std::fill(narrow_.begin(), narrow_.end(), 0.0f);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const Coverage& cover = columns_[x];
      for (std::size_t k = 0; k < cover.weights.size(); ++k)
        for (std::size_t channel = 0; channel < 3; ++channel)
          narrow_[x * 3 + channel] += cover.weights[k] * row[(cover.first + k) * 3 + channel];
    }
    for (std::size_t target = next_target_; target < rows_.size() && target <= next_target_ + 1; ++target) {
      const Coverage& cover = rows_[target];
      const int offset = source_row - cover.first;
      if (offset < 0 || offset >= static_cast<int>(cover.weights.size())) continue;
      std::vector<float>& sums = target == next_target_ ? current_ : following_;
      for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += cover.weights[static_cast<std::size_t>(offset)] * narrow_[i];
    }
    while (next_target_ < rows_.size() &&
           source_row + 1 >= rows_[next_target_].first + static_cast<int>(rows_[next_target_].weights.size())) {
      for (std::size_t i = 0; i < out_.size(); ++i) out_[i] = to_byte(current_[i]);
      if (!emit(out_.data())) return false;
      std::swap(current_, following_);
      std::fill(following_.begin(), following_.end(), 0.0f);
      ++next_target_;
    }
    return true;
  }

 private:
  std::vector<Coverage> columns_;
  std::vector<Coverage> rows_;
  std::vector<float> narrow_;     // the source row shrunk to the target's width
  std::vector<float> current_;    // sums of the next target row to complete
  std::vector<float> following_;  // and of the one after it
  std::vector<std::uint8_t> out_;
  int next_source_row_ = 0;
  std::size_t next_target_ = 0;
};

std::optional<std::pair<int, int>> webp_size(std::string_view encoded) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), &width, &height))
    return std::nullopt;
  return std::pair{width, height};
}

// libwebp scales while it decodes, to the exact size asked for.
bool read_webp_scaled(std::string_view encoded, RgbPicture& picture) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  config.options.use_scaling = 1;
  config.options.scaled_width = picture.width;
  config.options.scaled_height = picture.height;
  config.output.colorspace = MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.pixels.data();
  config.output.u.RGBA.stride = picture.width * 3;
  config.output.u.RGBA.size = picture.pixels.size();
  const VP8StatusCode status =
      WebPDecode(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), &config);
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK;
}

int proportional_height(int full_width, int full_height, int width) {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(full_height) * width / full_width)));
}

// Decoded at a scale of eighths, then averaged row by row to the exact size and encoded as the
// rows come, so that a scaled copy never holds more than a few rows besides libjpeg's own buffers.
core::Result<std::string> scale_jpeg(std::string_view encoded, int width) {
  JpegReader reader;
  if (!reader.read_header(encoded)) return core::fail("The picture could not be read.");
  if (width >= reader.full_width()) return core::fail("A picture is only scaled down.");
  if (!reader.start(width)) return core::fail("The picture could not be read.");
  const int height = std::min(proportional_height(reader.full_width(), reader.full_height(), width), reader.height());
  JpegWriter writer;
  if (!writer.start(width, height)) return core::fail("The scaled picture could not be written.");
  RowShrinker shrinker(reader.width(), reader.height(), width, height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.width()) * 3);
  bool written = true;
  for (int y = 0; y < reader.height(); ++y) {
    if (!reader.read_row(row.data())) return core::fail("The picture could not be read.");
    shrinker.add(row.data(), [&](const std::uint8_t* out) { return written = writer.write_row(out); });
    if (!written) return core::fail("The scaled picture could not be written.");
  }
  if (!reader.finish()) return core::fail("The picture could not be read.");
  std::string out;
  if (!writer.finish(&out)) return core::fail("The scaled picture could not be written.");
  return out;
}

core::Result<std::string> scale_webp(std::string_view encoded, int width) {
  const auto full = webp_size(encoded);
  if (!full) return core::fail("The picture could not be read.");
  if (width >= full->first) return core::fail("A picture is only scaled down.");
  RgbPicture picture{width, proportional_height(full->first, full->second, width), {}};
  if (!read_webp_scaled(encoded, picture)) return core::fail("The picture could not be read.");
  JpegWriter writer;
  if (!writer.start(picture.width, picture.height)) return core::fail("The scaled picture could not be written.");
  for (int y = 0; y < picture.height; ++y)
    if (!writer.write_row(&picture.pixels[static_cast<std::size_t>(y) * picture.width * 3]))
      return core::fail("The scaled picture could not be written.");
  std::string out;
  if (!writer.finish(&out)) return core::fail("The scaled picture could not be written.");
  return out;
}

}  // namespace

std::optional<int> requested_picture_width(std::string_view address) {
  const auto question = address.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = address.substr(question + 1);
  query = query.substr(0, query.find('#'));
  if (!query.starts_with("w=")) return std::nullopt;
  const std::string_view digits = query.substr(2);
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return std::nullopt;
  int width = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    width = width * 10 + (c - '0');
  }
  return width;
}

RgbPicture shrink_picture(const RgbPicture& source, int width, int height) {
  RgbPicture result{width, height, {}};
  result.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  RowShrinker shrinker(source.width, source.height, width, height);
  for (int y = 0; y < source.height; ++y) {
    shrinker.add(&source.pixels[static_cast<std::size_t>(y) * source.width * 3], [&](const std::uint8_t* row) {
      result.pixels.insert(result.pixels.end(), row, row + static_cast<std::size_t>(width) * 3);
      return true;
    });
  }
  return result;
}

core::Result<std::string> scale_picture(std::string_view encoded, std::string_view content_type, int width) {
  if (width < 1) return core::fail("A picture cannot be scaled to no width.");
  if (content_type == "image/jpeg") return scale_jpeg(encoded, width);
  if (content_type == "image/webp") return scale_webp(encoded, width);
  return core::fail("Only JPEG and WebP pictures can be scaled.");
}

}  // namespace desktop
