// Distribution functions of the statistics library.
//
// Contracts: positional words R (FLT in the single-precision export, DBL in
// the double one) and I (INT), no option (the list after them is the
// ending 0; any other code is STAT_UNKNOWN_OPTION), value R. Single
// precision computes in double and narrows. Arguments outside the domain
// are a fatal error (type 4, value NaN); an inverse at a probability where
// it is infinite is STAT_F_INVERSE_OVERFLOW; an underflow is 0 with a note.
//
//   export (single, double)  words                value
//   imsls_20173, 20174       R x                  Phi(x)
//   imsls_20169, 20170       R p                  Phi^-1(p), 0 < p < 1
//   imsls_20175, 20176       R x, R df            chi-square P(X <= x), df > 0
//   imsls_20177, 20178       R p, R df            its inverse
//   imsls_20310, 20311       R x, R df, R lambda  noncentral chi-square, lambda >= 0
//   imsls_20312, 20313       R p, R df, R lambda  its inverse
//   imsls_20183, 20184       R t, R df            Student's t, df > 0
//   imsls_20167, 20168       R p, R df            its inverse
//   imsls_20181, 20182       R x, R a             gamma distribution P(a, x), a > 0
//   imsls_20179, 20180       R x, R df1, R df2    F distribution
//   imsls_20185, 20186       R p, R df1, R df2    its inverse
//   imsls_20086, 20087       R x, R a, R b        beta distribution I_x(a, b)
//   imsls_20090, 20091       R p, R a, R b        its inverse
//   imsls_20088, 20089       R x, R y, R rho      bivariate normal P(X <= x, Y <= y), |rho| <= 1
//   imsls_20338, 20339       R t, I df, R delta   noncentral t P(T <= t), df >= 1
//   imsls_20340, 20341       R p, I df, R delta   its inverse
//   imsls_20189, 20190       I k, R theta         Poisson P(X <= k), theta > 0
//   imsls_20187, 20188       I k, I n, I m, I l   hypergeometric P(X <= k): a sample of n
//                                                 from l items of which m are marked
//   imsls_20171, 20172       I k, I n, R p        binomial P(X <= k), n >= 0, 0 <= p <= 1
#include "sf_export.hpp"

using namespace jixnum;

JIXNUM_SF_PAIR(imsls_20173, imsls_20174, "R", normal_cdf(r[0], e))
JIXNUM_SF_PAIR(imsls_20169, imsls_20170, "R", normal_inv(r[0], e))
JIXNUM_SF_PAIR(imsls_20175, imsls_20176, "RR", chisq_cdf(r[0], r[1], e))
JIXNUM_SF_PAIR(imsls_20177, imsls_20178, "RR", chisq_inv(r[0], r[1], e))
JIXNUM_SF_PAIR(imsls_20310, imsls_20311, "RRR", chisq_nc_cdf(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20312, imsls_20313, "RRR", chisq_nc_inv(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20183, imsls_20184, "RR", t_cdf(r[0], r[1], e))
JIXNUM_SF_PAIR(imsls_20167, imsls_20168, "RR", t_inv(r[0], r[1], e))
JIXNUM_SF_PAIR(imsls_20181, imsls_20182, "RR", gamma_cdf(r[0], r[1], e))
JIXNUM_SF_PAIR(imsls_20179, imsls_20180, "RRR", f_cdf(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20185, imsls_20186, "RRR", f_inv(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20086, imsls_20087, "RRR", beta_cdf(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20090, imsls_20091, "RRR", beta_inv(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20088, imsls_20089, "RRR", binormal_cdf(r[0], r[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20338, imsls_20339, "RIR", nct_cdf(r[0], i[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20340, imsls_20341, "RIR", nct_inv(r[0], i[1], r[2], e))
JIXNUM_SF_PAIR(imsls_20189, imsls_20190, "IR", poisson_cdf(i[0], r[1], e))
JIXNUM_SF_PAIR(imsls_20187, imsls_20188, "IIII", hypergeo_cdf(i[0], i[1], i[2], i[3], e))
JIXNUM_SF_PAIR(imsls_20171, imsls_20172, "IIR", binomial_cdf(i[0], i[1], r[2], e))
