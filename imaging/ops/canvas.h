// New image memory for an operation's result, made beside the picture it comes from: the result is
// built in a handle of its own and moved into place only when complete, so a failure leaves the
// caller's picture as it was.
#pragma once

#include "imaging/engine_bitmap.h"

// Prepares `pCanvas` with the fields of `pSource` (resolution, file format, page, flags) and fresh
// zeroed memory of width x height at `bits`; at the source's own palette depth the palette comes
// along. L_SUCCESS or the allocation's failure.
int MakeCanvasLike(const LBITMAPHANDLE* pSource, int width, int height, int bits,
                   LBITMAPHANDLE* pCanvas);

// The raw pixel of the colour that areas outside the picture get (white, or the nearest entry).
DWORD FillPixel(const LBITMAPHANDLE* pBitmap);

// Moves the finished canvas into `pTarget` (releasing its old memory); the target keeps its own
// count of open accesses.
void ReplacePicture(LBITMAPHANDLE* pTarget, LBITMAPHANDLE* pCanvas);

// Ends an operation: on L_SUCCESS the canvas, its grey flag brought up to date, replaces the
// target's picture; on any other status the canvas is released and the target keeps its picture.
// Answers `status`.
int FinishCanvas(int status, LBITMAPHANDLE* pCanvas, LBITMAPHANDLE* pTarget);
