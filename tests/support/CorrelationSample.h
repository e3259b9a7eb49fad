#pragma once
// A sample for the correlation tests: columns A, B and D of 30 rows in steps of 1/1024 (A and
// D drawn from N(0, 1), B = 0.6 A + 0.8 N(0, 1)), so that each value plus any offset the tests
// use is exact. Pearson's r of each pair by exact rational arithmetic (the square roots with
// mpmath at 50 digits).

namespace correlation_sample {

inline constexpr int Rows = 30;
inline constexpr int A[Rows] = {-1595, -1445, -1554, 436,  1146, -479, -167, -1644, 176,  -218,
                                1694,  3049,  -16,   -796, -30,  -623, -705, 850,   74,   554,
                                -1476, -70,   -626,  1368, 343,  -39,  -79,  439,   -466, -948};
inline constexpr int B[Rows] = {-1530, -638, -699, -1100, -759, 209,  -11,   -239, 674, -285,
                                1146,  1994, -722, -1819, 867,  -75,  -1004, 952,  121, 1136,
                                282,   1392, -57,  1784,  -554, -951, -1031, 424,  186, -766};
inline constexpr int D[Rows] = {265,  827,  -66,  -1073, -317, 262,  1043, 1060, 150,  1128,
                                68,   881,  805,  2087,  -842, -831, 257,  1932, -508, -207,
                                1059, 2272, -460, 948,   1713, 1185, 37,   1319, -213, -1255};
inline constexpr double rAB = 0.60793779349987897588, rAD = 0.066949207028030862776,
                        rBD = 0.12136847223636858849;

}  // namespace correlation_sample
