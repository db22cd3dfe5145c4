// qr_encode_in, the encoding in the caller's memory, and the small engine's
// pipeline: version search, version acceptance, the symbol.
#include "qr_internal.h"

int qr_text_length(const char *text, int length) {
    if (length > 0) {
        return length;
    }
    int n = 0;
    while (n <= QR_MAX_INPUT_BYTES && text[n] != 0) {
        n++;
    }
    return n;
}

int qr_arguments_valid(int level, int version, const char *text, int eci) {
    return level >= QR_LEVEL_L && level <= QR_LEVEL_H && version >= 0 && version <= QR_MAX_VERSION &&
           text != nullptr && (eci == QR_ECI_NONE || (eci >= 0 && eci <= 127));
}

void qr_clear_bytes(uint8_t *bytes, int count) {
    for (int i = 0; i < count; i++) {
        bytes[i] = 0;
    }
}

// 1 when the first `length` bytes of `text` hold a byte above 0x7F.
static int qr_beyond_ascii(const char *text, int length) {
    for (int i = 0; i < length; i++) {
        if ((uint8_t)text[i] > 0x7F) {
            return 1;
        }
    }
    return 0;
}

// The job of one small-engine call: the text measured, the work area and
// bitmap as given.
static void qr_small_job(QrSmallJob *job, void *work, int work_bytes, int level, const char *text,
                         int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                         int bitmap_bytes) {
    job->text = (const uint8_t *)text;
    job->length = (int16_t)qr_text_length(text, length);
    job->level = (uint8_t)level;
    job->no_kanji = no_kanji != 0 ? 1 : 0;
    job->eci = (int16_t)eci;
    job->smallest = smallest != 0 ? 1 : 0;
    job->work = (uint8_t *)work;
    job->work_bytes = work_bytes;
    job->bitmap = bitmap;
    job->bitmap_bytes = bitmap_bytes;
    job->version = 0;
    job->bits = 0;
}

// The small engine's pipeline for a job over checked arguments and a
// cleared bitmap: the version search, the version acceptance, the symbol.
// Returns the width or -1 (the bitmap cleared again); sets the state.
static int qr_small_run(QrSmallJob *job, int version) {
    if (version > QR_CONFIG_MAX_VERSION || job->work_bytes < 0) {
        return -1;
    }
    qr_level = job->level;
    qr_mask = -1;
    int found = qr_small_find_version(job, version, 1);
    int chosen = found;
    if (found != 0 && version != 0) {
        // A larger symbol than needed is made when asked for; a requested
        // version that is too small is never enlarged.
        chosen = found <= version ? version : 0;
    }
    qr_found_version = found;
    int width = -1;
    if (chosen != 0) {
        job->version = (uint8_t)chosen;
        width = qr_small_build_symbol(job);
    }
    if (width < 0) {
        qr_clear_bytes(job->bitmap, job->bitmap_bytes);  // the stream may be there
        return -1;
    }
    qr_version = chosen;
    qr_codeword_count = qr_small_total_codewords(chosen);
    qr_width = width;
    return width;
}

int qr_small_encode(void *work, int work_bytes, int level, int version, const char *text,
                    int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                    int bitmap_bytes) {
    QrSmallJob job;
    qr_small_job(&job, work, work_bytes, level, text, length, no_kanji, eci, smallest, bitmap,
                 bitmap_bytes);
    return qr_small_run(&job, version);
}

int qr_small_measure(void *work, int work_bytes, int level, int version, const char *text,
                     int length, int no_kanji, int eci, int smallest) {
    if (version > QR_CONFIG_MAX_VERSION || work_bytes < 0) {
        return -1;
    }
    QrSmallJob job;
    qr_small_job(&job, work, work_bytes, level, text, length, no_kanji, eci, smallest, nullptr, 0);
    qr_level = level;
    int found = qr_small_find_version(&job, version, 0);
    qr_found_version = found;
    if (found == 0 || (version != 0 && found > version)) {
        return -1;
    }
    return 4 * (version != 0 ? version : found) + 17;
}

// The small engine's entry over unchecked arguments: the bitmap cleared and
// the arguments checked, the job on the caller's own frame (inlined, so
// that a chip's stack holds no frame more), the pipeline.
static QR_INLINE int qr_small_entry(void *work, int work_bytes, int level, int version, const char *text,
                                    int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                                    int bitmap_bytes) {
    if (!qr_entry_ready(work, level, version, text, eci, bitmap, bitmap_bytes)) {
        return -1;
    }
    QrSmallJob job;
    qr_small_job(&job, work, work_bytes, level, text, length, no_kanji, eci, smallest, bitmap, bitmap_bytes);
    return qr_small_run(&job, version);
}

#if !QR_CONFIG_FAST
// Without the fast engine every call runs the small one.
int qr_encode_job(void *work, int work_bytes, int level, int version, const char *text,
                  int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                  int bitmap_bytes) {
    return qr_small_entry(work, work_bytes, level, version, text, length, no_kanji, eci, smallest, bitmap,
                          bitmap_bytes);
}
#endif

int qr_encode_in(void *work, int work_bytes, int level, int version, const char *text,
                 int length, int flags, unsigned char *bitmap, int bitmap_bytes) {
    const int known = QR_FLAG_UTF8 | QR_FLAG_NO_KANJI | QR_FLAG_SMALLEST;
    if ((flags & ~known) != 0 || text == nullptr) {
        if (bitmap != nullptr) {
            qr_clear_bytes(bitmap, bitmap_bytes);
        }
        return -1;
    }
    int no_kanji = (flags & (QR_FLAG_UTF8 | QR_FLAG_NO_KANJI)) != 0;
    int eci = QR_ECI_NONE;
    if ((flags & QR_FLAG_UTF8) != 0 && qr_beyond_ascii(text, qr_text_length(text, length))) {
        eci = QR_ECI_UTF8;
    }
    int smallest = (flags & QR_FLAG_SMALLEST) != 0;
#if QR_CONFIG_FAST
    return qr_encode_job(work, work_bytes, level, version, text, length, no_kanji, eci, smallest,
                         bitmap, bitmap_bytes);
#else
    return qr_small_entry(work, work_bytes, level, version, text, length, no_kanji, eci, smallest, bitmap,
                          bitmap_bytes);
#endif
}

// The mask of the last symbol made (qr_mask).
int qr_last_mask(void) {
    return qr_mask;
}
