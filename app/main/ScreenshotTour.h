#pragma once
// Screenshots of every window, for checking layouts and legibility without a person at the
// screen (scripts/screenshots.sh).

#include "SysUtils.h"

// Saves <Folder>/<FormN>.png for every window, as the screen shows it (SaveFormImage): the main
// window after CALCULATE with the first detectable pulsar selected (Form1.png), at start
// (Form1_start.png) and in System evaluation mode (Form1_evaluation.png), the full list after
// "Show all PSR List", the sort dialog, the sun-noise window and the plot its "Plot " button
// opens, before and after the sun's Y-factor is calculated (Form35.png, Form53.png,
// Form35_calculated.png, Form53_calculated.png), and each other window as it first shows.
// Message boxes are answered with their default button and listed on standard error. Returns the
// number of pictures that could not be written.
int RunScreenshotTour(const String& Folder);
