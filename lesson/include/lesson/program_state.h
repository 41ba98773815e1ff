#pragma once

#include <string>

#include "runtime/single.h"
#include "runtime/single_array.h"

namespace lesson {

using runtime::Single;

// The lesson program's variables: one global set for the whole run, all
// single-precision values but the text A. Several mean different things in
// the two lessons; each lesson sets every variable before it reads it, so
// nothing carries over from one lesson or pass to the next.
struct ProgramState {
    std::string A;  // the last key or characters read

    // Shared by both lessons.
    Single II;   // number of entries stored in TEN (and TEM) in this pass
    Single IR1;  // colour of A / line OA: 11
    Single IR2;  // colour of B / line OB: 13
    Single HN;   // radius of the small sweep dots: 1.5
    Single ST;   // sweep step: 3 degrees (two points), 7 pixels (two lines)
    Single AX;   // x of A (two points); the angle AOB in degrees (two lines)
    Single BX;   // x of B; the end of line OB
    Single BY;   // y of B; the end of line OB
    Single XX;   // the typed distance; the two-line demonstration's step
    Single JJ;   // sweep angle or index (two points); sweep x (two lines)
    Single MM;   // wait counter (two points); index of a redrawn point (two lines)

    // Two-point lesson.
    Single AY;      // y of A: 200
    Single HANMIN;  // half the distance AB in whole pixels
    Single CM;      // the distance AB in whole centimetres
    Single I;       // circle radius in pixels
    Single RD;      // the sweep angle in radians
    Single XXX;     // the current sweep point
    Single YYY;
    Single CYUSHIN1;  // y of the upper and lower crossing points
    Single CYUSHIN2;

    // Two-line lesson.
    Single RRD;  // the angle AOB in radians
    Single STT;  // x step of the OB sweep: 3
    Single SS;   // the distance from the two lines in pixels
    Single BC;   // x where line OB crosses the parallel to OA
    Single BBX;  // x of the far end of the parallel to OB
    Single JJJ;  // y of the OB sweep's point
    Single KK;   // wait counter; x extent of the perpendicular to OB
    Single KKK;  // y extent of the perpendicular to OB
    Single NN;   // wait counter of the OB sweep
    Single CC;   // number of demonstration steps: 30
    Single C;    // counter of the delay subroutine

    // Stored points: entry k, k = 1 to II. Created at start-up with upper
    // bound 30; a pass that stores more grows them.
    runtime::SingleArray TEN;
    runtime::SingleArray TEM;
};

}  // namespace lesson
