// Block split, interleaving and Reed-Solomon error correction: the data
// codewords become the codeword sequence that placement lays into the matrix.
#include "qr_internal.h"

// Divides the block polynomial in work[0 .. k + n - 1] (data, then n zeros)
// by the degree-n generator, in place, one coefficient per step. On return
// work[0 .. n - 1] holds the n error correction codewords, first first; the
// rest is scratch. Multiplication adds logarithms; a zero leading term needs
// no table, so an all-zero block stays all zero.
void qr_rs_remainder(uint8_t *work, int data_count, int ec_count) {
    const uint8_t *generator = qr_generator_table[ec_count];
    int last = data_count + ec_count - 1;
    for (int step = 0; step < data_count; step++) {
        if (work[0] != 0) {
            int lead_log = qr_log_table[work[0]];
            for (int j = 0; j < ec_count; j++) {
                work[j] = (uint8_t)(qr_exp_table[(generator[j] + lead_log) % 255] ^ work[j + 1]);
            }
            for (int j = ec_count; j < last; j++) {
                work[j] = work[j + 1];
            }
        } else {
            for (int j = 0; j < last; j++) {
                work[j] = work[j + 1];
            }
        }
    }
}

// Reads qr_version and qr_level. bit_stream[0 .. D - 1] holds the D data
// codewords; writes every position of codewords[0 .. total_codewords - 1]
// once: the data codewords column by column over the blocks (the extra last
// codeword of each longer block after the rest), then the error correction
// codewords likewise. rs_work (QR_MAX_BLOCK_CODEWORDS bytes) is scratch.
void qr_interleave_blocks(const uint8_t *bit_stream, uint8_t *codewords,
                          uint8_t *rs_work) {
    const QrVersionInfo *info = &qr_version_table[qr_version];
    int data_total = info->data_codewords[qr_level];
    int c1 = info->group1[qr_level].block_count;
    int k1 = info->group1[qr_level].block_data_codewords;
    int e1 = info->group1[qr_level].block_codewords - k1;
    int c2 = info->group2[qr_level].block_count;
    int k2 = info->group2[qr_level].block_data_codewords;
    int e2 = info->group2[qr_level].block_codewords - k2;
    int blocks = c1 + c2;

    int read = 0;
    for (int b = 0; b < c1; b++) {
        for (int j = 0; j < k1; j++) {
            codewords[blocks * j + b] = bit_stream[read++];
        }
    }
    for (int i = 0; i < c2; i++) {
        int b = c1 + i;
        for (int j = 0; j < k2; j++) {
            if (j < k1) {
                codewords[blocks * j + b] = bit_stream[read++];
            } else {
                codewords[blocks * k1 + i] = bit_stream[read++];
            }
        }
    }

    read = 0;
    for (int b = 0; b < blocks; b++) {
        int k = b < c1 ? k1 : k2;
        int n = b < c1 ? e1 : e2;
        for (int j = 0; j < QR_MAX_BLOCK_CODEWORDS; j++) {
            rs_work[j] = 0;
        }
        for (int j = 0; j < k; j++) {
            rs_work[j] = bit_stream[read + j];
        }
        qr_rs_remainder(rs_work, k, n);
        for (int j = 0; j < n; j++) {
            codewords[data_total + blocks * j + b] = rs_work[j];
        }
        read += k;
    }
}
