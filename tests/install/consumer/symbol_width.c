/* Encodes its argument at level M and prints the symbol's width in modules
 * and its first row as # and . (the top of the left and right finders). */
#include <stdio.h>
#include <string.h>

#include "qr_encode.h"

int main(int argc, char** argv) {
    static unsigned char bitmap[QR_BITMAP_BYTES];
    int width, x;
    if (argc != 2) return 2;
    width = qr_encode(QR_LEVEL_M, 0, argv[1], (int)strlen(argv[1]), bitmap);
    if (width < 0) return 1;
    printf("%d ", width);
    for (x = 0; x < width; ++x) putchar((bitmap[x / 8] >> (7 - x % 8)) & 1 ? '#' : '.');
    putchar('\n');
    return 0;
}
