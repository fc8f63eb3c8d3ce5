// Kiefer's k-sample Kolmogorov-Smirnov statistic and its limiting
// distribution (Kiefer, Ann. Math. Statist. 30, 1959).
//
// With h = k - 1 groups of freedom, T = sup_x sum_j n_j (F_j(x) - F(x))^2
// tends to sup_t |B_h(t)|^2 for an h-dimensional Brownian bridge B_h, whose
// distribution function is
//   A_h(a) = 4 / (Gamma(h/2) 2^(h/2) a^(h/2))
//            x sum_n g_n^(h-2) / J_(h/2)(g_n)^2 x exp(-g_n^2 / (2a)),
// g_n the positive zeros of the Bessel function J_(h/2 - 1). For h = 1 this
// is the Kolmogorov distribution at sqrt(a), taken from its own series.
#include "platform/sterna/sterna.h"
#include "platform/sterna/sterna_internal.h"

#include <boost/math/special_functions/airy.hpp>
#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

using namespace sterna;

namespace {

// Beyond this the tail is far below the smallest double for every h.
long double far_tail(long double h) { return 50 * (h + 10); }

struct Kiefer {
    long double cdf = 0, pdf = 0;
};

// The series of A_h for one h, evaluated at any a > 0. The Bessel zeros and
// the logarithms of their weights g^(h-2) / J_(h/2)(g)^2 do not depend on a,
// so they are found once, as far as the largest a asked for needs them.
class KieferSeries {
public:
    explicit KieferSeries(long double h)
        : h_(h),
          log_constant_(std::log(4.0L) - boost::math::lgamma(h / 2, Policy()) - h / 2 * std::log(2.0L))
    {
    }

    // A_h(a) and its derivative, for h > 1 and 0 < a < far_tail(h).
    Kiefer at(long double a)
    {
        const long double base = log_constant_ - h_ / 2 * std::log(a);
        // The terms rise while g^(h-2) e^(-g^2 / 2a) does, up to g^2 = (h -
        // 2) a: none before that ends the sum, however small.
        const long double peak = (h_ - 2) * a;
        Kiefer result;
        int negligible = 0;
        for (size_t n = 0; n < 100000 && negligible < 3; ++n) {
            if (n == zeros_.size())
                addZero();
            const long double g = zeros_[n];
            const long double term = std::exp(base + log_weights_[n] - g * g / (2 * a));
            result.cdf += term;
            result.pdf += term * (g * g / (2 * a * a) - h_ / (2 * a));
            negligible = term <= 1e-22L * result.cdf && g * g >= peak ? negligible + 1 : 0;
        }
        return result;
    }

private:
    void addZero()
    {
        const int index = int(zeros_.size()) + 1;
        const long double g = boost::math::cyl_bessel_j_zero(h_ / 2 - 1, index, Policy());
        const long double j = boost::math::cyl_bessel_j(h_ / 2, g, Policy());
        zeros_.push_back(g);
        log_weights_.push_back((h_ - 2) * std::log(g) - 2 * std::log(std::fabs(j)));
    }

    const long double h_;
    const long double log_constant_;
    std::vector<long double> zeros_, log_weights_;
};

// Up to this many degrees of freedom the Bessel series, and beyond its
// reach the saddle-point path, give the tail to 10 digits everywhere. Further
// on (kiefer_sf_beyond), the series holds in the body and the path, with
// Debye's expansion where Hankel's series is not yet asymptotic (|z| must
// stand well above h^2 / 8), in the far tail; between them, where neither
// keeps digits, the p-value is an upper bound of the tail.
constexpr long double largest_df = 50;

bool valid_df(long double h) { return h >= 1 && h <= largest_df; }

// K_nu(z) / I_nu(z) x e^(2z) / pi for large |z| (Re z > 0): the ratio of
// Hankel's asymptotic series of the two, sum a_k / z^k over sum (-1)^k
// a_k / z^k, each summed to its smallest term; the terms of I's second
// exponential are e^(-2z) smaller and left out. NaN where the smallest
// term is not below 1e-18 of the sum, or the largest so big that summing
// costs more than 6 digits: there the series cannot give 12.
std::complex<long double> hankel_ratio(long double nu, std::complex<long double> z)
{
    const long double mu = 4 * nu * nu;
    std::complex<long double> term = 1, even = 1, odd = 0;
    long double previous = 1, largest = 1;
    bool converged = false;
    for (int k = 1; k < 4000 && !converged; ++k) {
        const long double factor = mu - (2.0L * k - 1) * (2.0L * k - 1);
        if (factor == 0) {  // half-integer nu: the series ends
            previous = 0;
            break;
        }
        // The terms may grow at first (while (2k - 1)^2 < mu) and dip where
        // (2k - 1)^2 passes mu; once they grow by more than |z| can make up
        // after that, the series has passed its smallest term.
        if (factor < 0 && -factor > 8.0L * k * std::abs(z))
            break;
        term *= factor / (8.0L * k * z);
        const long double size = std::abs(term);
        (k % 2 ? odd : even) += term;
        previous = size;
        largest = std::max(largest, size);
        converged = size < 1e-21L * std::abs(even + odd);
    }
    const long double smallest = std::min(std::abs(even + odd), std::abs(even - odd));
    if (previous > 1e-18L * smallest || largest > 1e6L * smallest)
        return {std::numeric_limits<long double>::quiet_NaN(), 0};
    return (even + odd) / (even - odd);
}

// The coefficients of Debye's polynomials U_k(p), k < count, lowest power
// first: U_0 = 1, U_(k+1)(p) = p^2 (1 - p^2) U_k'(p) / 2
//                              + integral from 0 to p of (1 - 5 t^2) U_k(t) dt / 8
// (DLMF 10.41.9); U_k has degree 3k.
const std::vector<std::vector<long double>> &debye_polynomials()
{
    static const std::vector<std::vector<long double>> polynomials = [] {
        constexpr int count = 40;
        std::vector<std::vector<long double>> u(count);
        u[0] = {1};
        for (int k = 0; k + 1 < count; ++k) {
            std::vector<long double> next(size_t(3 * (k + 1) + 1), 0);
            for (size_t m = 0; m < u[k].size(); ++m) {
                const long double c = u[k][m];
                if (m > 0) {
                    next[m + 1] += c * m / 2;
                    next[m + 3] -= c * m / 2;
                }
                next[m + 1] += c / (8 * (m + 1.0L));
                next[m + 3] -= 5 * c / (8 * (m + 3.0L));
            }
            u[k + 1] = std::move(next);
        }
        return u;
    }();
    return polynomials;
}

// The logarithm of K_nu(z) / I_nu(z) x e^(2z) / pi from Debye's uniform
// expansions of both for large order (DLMF 10.41.3-4): with w = z / nu, t =
// sqrt(1 + w^2), eta = t + ln(w / (1 + t)) and p = 1 / t,
//   K_nu / I_nu = pi e^(-2 nu eta) sum (-1)^k U_k(p) / nu^k / sum U_k(p) / nu^k,
// each sum taken to its smallest term; as a logarithm, since e^(2z - 2 nu
// eta) passes the range of long double for orders of a few thousand. It
// holds where Hankel's series does not, for orders large against |z|, for
// Re w above least_real_w (away from the turning points w = +-i, where the
// terms stop falling); NaN where the smallest term is not below 1e-19 of
// the sum or the terms grow past 1e4 of it.
std::complex<long double> log_debye_ratio(long double nu, std::complex<long double> z,
                                          long double least_real_w = 0.5L)
{
    const std::complex<long double> w = z / nu;
    if (nu < 2 || !(w.real() > least_real_w))
        return {std::numeric_limits<long double>::quiet_NaN(), 0};
    const std::complex<long double> t = w * std::sqrt(1.0L + 1.0L / (w * w));
    const std::complex<long double> p = 1.0L / t;
    const std::complex<long double> eta = t + std::log(w / (1.0L + t));
    std::complex<long double> even = 1, odd = 0, power = 1;
    long double previous = 1, largest = 1;
    bool converged = false;
    const auto &u = debye_polynomials();
    for (size_t k = 1; k < u.size() && !converged; ++k) {
        power /= nu;
        std::complex<long double> value = 0;
        for (size_t m = u[k].size(); m-- > 0;)
            value = value * p + u[k][m];
        const std::complex<long double> term = value * power;
        const long double size = std::abs(term);
        if (size > previous && k > 2)
            break;
        (k % 2 ? odd : even) += term;
        previous = size;
        largest = std::max(largest, size);
        converged = size < 1e-21L * std::abs(even + odd);
    }
    const long double smallest = std::min(std::abs(even + odd), std::abs(even - odd));
    if (previous > 1e-19L * smallest || largest > 1e4L * smallest)
        return {std::numeric_limits<long double>::quiet_NaN(), 0};
    return 2.0L * z - 2.0L * nu * eta + std::log((even - odd) / (even + odd));
}

// The logarithm of the ratio, by Hankel's series where it holds, else by
// Debye's. Hankel's terms grow until k passes nu, so an order far above
// sqrt(|z|) goes to Debye's at once.
std::complex<long double> log_bessel_ratio(long double nu, std::complex<long double> z,
                                           long double least_real_w = 0.5L)
{
    if (nu * nu > 64 * std::abs(z))
        return log_debye_ratio(nu, z, least_real_w);
    const std::complex<long double> hankel = hankel_ratio(nu, z);
    return std::isnan(hankel.real()) ? log_debye_ratio(nu, z, least_real_w) : std::log(hankel);
}

// The logarithm of the integral below along the line z = z0 + i y,
// trapezoidal steps of sqrt(a) / 8 (the integrand falls off like e^(-y^2 /
// 2a) at least), the integrand taken relative to its size at y = 0 without
// the ratio; NaN where neither series holds on the line, where the sum is
// not positive or where it cancels more than 4 digits. *cancelled, when
// given, gets the largest value over the sum.
long double log_path_integral(long double a, long double h, long double z0, long double least_real_w = 0.5L,
                              long double *cancelled = nullptr)
{
    const long double nu = h / 2 - 1;
    const long double step = std::sqrt(a) / 8;
    long double sum = 0, largest = 0, origin = 0;
    for (int n = 0; n < 4000; ++n) {
        const long double y = n * step;
        const std::complex<long double> iy(0, y);
        const std::complex<long double> exponent =
            (2.0L * z0 * iy - y * y) / (2 * a) - 2.0L * iy + (h - 1) * std::log(1.0L + iy / z0);
        if (exponent.real() < -52)
            break;
        const std::complex<long double> ratio = log_bessel_ratio(nu, z0 + iy, least_real_w);
        if (std::isnan(ratio.real()))
            return std::numeric_limits<long double>::quiet_NaN();
        if (n == 0)
            origin = ratio.real();
        // For large orders the ratio, not the Gaussian, ends the integrand.
        if ((exponent + ratio).real() - origin < -52)
            break;
        const long double value = std::exp(exponent + ratio - origin).real();
        sum += n == 0 ? value : 2 * value;
        largest = std::max(largest, std::fabs(value));
    }
    if (!(sum > 0) || !(largest < 1e4L * sum))
        return std::numeric_limits<long double>::quiet_NaN();
    if (cancelled)
        *cancelled = largest / sum;
    return std::log(sum * step) + origin;
}

// ln of the factor that turns the path integral along Re z = z0 into 1 - A.
long double path_log_scale(long double a, long double h, long double z0)
{
    return z0 * z0 / (2 * a) - 2 * z0 + (h - 1) * std::log(z0) - h / 2 * std::log(a)
           - (h / 2 - 1) * std::log(2.0L) - boost::math::lgamma(h / 2, Policy())
           - std::log(std::numbers::pi_v<long double>);
}

// 1 - A_h(a) far in the tail, where 1 - A loses its digits to the sum. The
// tail is the chance that a Brownian bridge leaves the ball of radius
// sqrt(a); in Laplace terms it is (2 pi s)^(h/2) times the inverse
// transform at s = 1/a of 2 z^(2 nu) K_nu(z) / ((2 pi)^(h/2) 2^nu
// Gamma(nu + 1) I_nu(z)), z = sqrt(2 lambda), nu = h/2 - 1, that is
//   1 - A_h(a) = a^(-h/2) / (2^(h/2-1) Gamma(h/2)) / (2 pi i)
//                x integral of e^(z^2 / 2a - 2z) z^(h-1) pi R(z) dz
// over a line z = z0 + i y, R = hankel_ratio. Through the saddle point z0
// of e^(z^2 / 2a - 2z) z^(h-1) the integrand falls off like a Gaussian in y
// without turning, so the trapezoidal rule converges fast and nothing
// cancels. Where Hankel's series needs a larger |z| (h large against a),
// the line moves right, which costs a little cancellation. NaN where no
// line gives the tail.
long double kiefer_far_tail(long double a, long double h)
{
    const long double square = a * a - (h - 1) * a;
    long double z0 = a + std::sqrt(std::max(square, 0.0L));
    for (int attempt = 0; attempt < 8; ++attempt, z0 *= 1.25L) {
        const long double log_scale = path_log_scale(a, h, z0);
        if (log_scale < -800)  // far below the smallest double
            return 0;
        const long double log_integral = log_path_integral(a, h, z0);
        if (!std::isnan(log_integral))
            return std::numbers::pi_v<long double> * std::exp(log_scale + log_integral);
    }
    return std::numeric_limits<long double>::quiet_NaN();
}

// Below this the difference 1 - A_h may keep fewer than 11 digits (its
// terms reach 1e-17 for 40 degrees of freedom), and the tail is taken along
// the saddle-point path instead where that path holds.
constexpr long double far_tail_start = 1e-6L;

// P(T >= a) for h degrees of freedom; the series is that of h. A search
// for the level `bound` only needs to know that a tail is well below it:
// such a tail is left as the Bessel series gives it.
long double kiefer_sf(long double a, long double h, KieferSeries &series, long double bound = 0)
{
    if (!(a > 0))
        return 1;
    if (h == 1)
        return kolmogorov_limit_sf(std::sqrt(a));
    const long double body = a >= far_tail(h) ? 0 : std::clamp(1 - series.at(a).cdf, 0.0L, 1.0L);
    if (body >= far_tail_start || body + 1e-15L < bound / 2)
        return body;
    const long double far = kiefer_far_tail(a, h);
    return far >= 0 && far <= far_tail_start ? far : body;
}

}  // namespace

namespace {

// ln of an upper bound of 1 - A_h(a) that holds for every h. With B(t) =
// (1 - t) W(t / (1 - t)), the bridge leaves the ball when the Brownian
// motion W meets ||W(u)||^2 >= a (1 + u)^2; for every lambda > 0,
// (1 + 2 lambda u)^(-h/2) exp(lambda ||W(u)||^2 / (1 + 2 lambda u)) is a
// martingale from 1, so by Ville's inequality the chance is at most
// exp(max over u of f(u)), f(u) = h/2 ln(1 + 2 lambda u) - lambda a (1 +
// u)^2 / (1 + 2 lambda u), concave in u. The best of a few lambdas is taken.
long double kiefer_log_upper_bound(long double a, long double h)
{
    long double best = 0;
    // lambda near (2a / h - 1/2) / 2 is best where a is near h / 4, however
    // large h: down to 2^-40 for 10^10 degrees of freedom.
    for (long double lambda = 0x1p-40L; lambda <= 1024; lambda *= 2) {
        auto f = [&](long double u) {
            return h / 2 * std::log1p(2 * lambda * u) - lambda * a * (1 + u) * (1 + u) / (1 + 2 * lambda * u);
        };
        long double lo = 0, hi = 1;
        while (f(2 * hi) > f(hi) && hi < 1e30L)
            hi *= 2;
        hi *= 2;
        for (int i = 0; i < 200; ++i) {  // ternary search on the concave f
            const long double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            (f(m1) < f(m2) ? lo : hi) = f(m1) < f(m2) ? m1 : m2;
        }
        best = std::min(best, f((lo + hi) / 2));
    }
    return best;
}

// s - arctan(s), without the cancellation of its two terms for small s.
long double s_minus_arctan(long double s)
{
    if (s >= 0.25L)
        return s - std::atan(s);
    const long double s2 = s * s;
    long double term = s * s2, sum = 0;
    for (int k = 1; k < 40; ++k, term *= s2)
        sum += (k % 2 ? term : -term) / (2 * k + 1);
    return sum;
}

// Log(1 + x) - x, without cancellation for small x.
long double log1p_minus(long double x)
{
    if (std::fabs(x) >= 0.1L)
        return std::log1p(x) - x;
    long double term = x * x, sum = 0;
    for (int k = 2; k < 40; ++k, term *= x)
        sum += (k % 2 ? term : -term) / k;
    return sum;
}

// Beyond 50 degrees of freedom: the Bessel series of Boost's zeros up to
// this many, the uniform expansions beyond (where they hold to 1e-14).
constexpr long double largest_boost_series_df = 4000;

// The Bessel series of A_h beyond largest_df, nu = h/2 - 1.
//
// A term's logarithm, ln 4 - lgamma(nu + 1) - (nu + 1) ln(2a) + 2 nu ln g -
// 2 ln|J_nu'(g)| - g^2 / 2a, is a sum of parts of size h ln h that cancel to
// a few units, and long double keeps only 1e-15 of them at 4,000 degrees of
// freedom. With g = nu (1 + delta) and a = nu (1 + eps) / 2 the parts of
// size nu are gathered in closed form:
//   ln 4 - ln(2 pi) / 2 - S(nu) - 3 ln(nu) / 2 - ln(1 + eps) + nu B(delta, eps)
//   - 2 ln|J_nu'(g)|,
// S the remainder of Stirling's series and B = (2 delta eps - eps^2 -
// delta^2) / (1 + eps) + 2 L(delta) - L(eps), L(x) = ln(1 + x) - x, every
// part of B of second order: the terms keep 18 digits at any h.
//
// The zeros g and J_nu' there (= -J_(nu+1)) come from Boost up to
// largest_boost_series_df, beyond it from the uniform asymptotic expansions
// in Airy functions for large order (Olver; DLMF 10.20(i), 10.21(viii)):
// with a_m the zeros of Ai, zeta = nu^(-2/3) a_m, (2/3)(-zeta)^(3/2) = s -
// arctan s and z = sqrt(1 + s^2),
//   g      = nu z + f_1 / nu + O(nu^-3),
//   J_nu'  = -2 / (z q) Ai'(a_m) nu^(-2/3) (1 + g_1 / nu^2 + O(nu^-4)),
// q = (4 / rho)^(1/4), rho = (1 - z^2) / zeta, f_1 = z q^2 B_0 / 2 and g_1 =
// zeta B_0^2 / 2 - B_0 C_0 + D_1 - B_0 (1 / sqrt(rho) + rho' / (4 rho)), the
// last found by expanding J and J' (DLMF 10.20.4, 10.20.7) about the zero,
// with B_0, C_0 and D_1 of DLMF 10.20.10-11. Checked against Boost's zeros
// and Bessel functions: the zeros to 1e-10 and the weights to 1e-12 at
// order 200, to 1e-14 at order 5,000. Near zeta = 0, where those closed
// forms cancel, B_0 and g_1 are taken from their Taylor lines (B_0(0) =
// 0.01799887..., g_1(0) = -11/1575).
class BeyondKieferSeries {
public:
    explicit BeyondKieferSeries(long double h) : h_(h), nu_(h / 2 - 1)
    {
        // Stirling's remainder to its B_12 term: 1e-18 from order 24 on.
        long double stirling = 0, power = 1 / nu_;
        for (const long double c : {1.0L / 12, -1.0L / 360, 1.0L / 1260, -1.0L / 1680, 1.0L / 1188, -691.0L / 360360}) {
            stirling += c * power;
            power /= nu_ * nu_;
        }
        constant_ = std::log(4.0L) - std::log(2 * std::numbers::pi_v<long double>) / 2 - stirling
                    - 1.5L * std::log(nu_);
    }

    // A_h(a), for 0 < a < far_tail(h).
    long double at(long double a)
    {
        const long double eps = (2 * a - nu_) / nu_;
        const long double base = constant_ - std::log1p(eps);
        // The terms rise up to their peak, where (1 + delta)^2 = 1 + eps:
        // none before it ends the sum, however small.
        const long double peak = std::sqrt(1 + eps) - 1;
        long double cdf = 0;
        int negligible = 0;
        for (size_t n = 0; n < 200000 && negligible < 3; ++n) {
            if (n == delta_.size())
                addZero();
            const long double d = delta_[n];
            const long double b = (2 * d * eps - eps * eps - d * d) / (1 + eps) + 2 * log1p_minus(d) - log1p_minus(eps);
            const long double term = std::exp(base + nu_ * b + log_weight_[n]);
            cdf += term;
            negligible = term <= 1e-22L * cdf && d >= peak ? negligible + 1 : 0;
        }
        return cdf;
    }

private:
    void addZero()
    {
        const int m = int(delta_.size()) + 1;
        if (h_ <= largest_boost_series_df) {
            const long double g = boost::math::cyl_bessel_j_zero(nu_, m, Policy());
            delta_.push_back(g / nu_ - 1);
            log_weight_.push_back(-2 * std::log(std::fabs(boost::math::cyl_bessel_j(nu_ + 1, g, Policy()))));
            return;
        }
        const long double am = boost::math::airy_ai_zero<long double>(m, Policy());
        const long double zeta = am * std::pow(nu_, -2.0L / 3);
        // s from s - arctan(s) = (2/3)(-zeta)^(3/2): the function is convex
        // and rising, so Newton's steps settle from either side.
        const long double c = 2.0L / 3 * std::pow(-zeta, 1.5L);
        long double s = c < 1 ? std::cbrt(3 * c) : c + std::numbers::pi_v<long double> / 2;
        for (int i = 0; i < 100; ++i) {
            const long double step = (s_minus_arctan(s) - c) * (1 + s * s) / (s * s);
            s -= step;
            if (std::fabs(step) <= 1e-21L * s)
                break;
        }
        const long double z_minus_1 = s * s / (1 + std::sqrt(1 + s * s));
        const long double z = 1 + z_minus_1;
        const long double rho = s * s / -zeta;
        const long double root = std::sqrt(rho);
        const long double q = std::pow(4 / rho, 0.25L);
        long double b0, g1;
        if (zeta > -0.01L) {
            b0 = 0.017998872052466442199L + 0.0088888888888888889L * zeta;
        } else {
            b0 = -5 / (48 * zeta * zeta) + (5 / (rho * zeta) - 3) / (24 * zeta * root);
        }
        if (zeta > -0.05L) {
            g1 = -0.0069841269841269841L - 0.0084242532828053195L * zeta;
        } else {
            const long double c0 = 7 / (48 * zeta) + (9 - 7 / (rho * zeta)) / (24 * root);
            const long double p2 = 1 / (rho * zeta);
            const long double v2 = (-135 * p2 + 594 * p2 * p2 - 455 * p2 * p2 * p2) / 1152;
            const long double d1 = v2 + 5.0L / 48 / zeta / (zeta * root) * (7 / (rho * zeta) - 9) / 24
                                   + 9.0L / 4 * (385.0L / 10368) / (zeta * zeta * zeta);
            const long double rho_slope = 2 * z * z / (rho * root * zeta) - 1 / zeta;  // rho' / rho
            g1 = zeta * b0 * b0 / 2 - b0 * c0 + d1 - b0 * (1 / root + rho_slope / 4);
        }
        const long double f1 = z * q * q * b0 / 2;
        const long double derivative = std::fabs(boost::math::airy_ai_prime(am, Policy()));
        delta_.push_back(z_minus_1 + f1 / (nu_ * nu_));
        log_weight_.push_back(-2 * (std::log(2 / (z * q) * derivative) - 2 * std::log(nu_) / 3
                                    + std::log1p(g1 / (nu_ * nu_))));
    }

    const long double h_;
    const long double nu_;
    long double constant_ = 0;
    std::vector<long double> delta_, log_weight_;
};

// The series' 1 - A holds its value to some 1e-16 absolute: a tail of this
// or more keeps 8 digits.
constexpr long double series_floor = 1e-8L;

// 1 - A_h(a) beyond largest_df from the Bessel series (NaN past far_tail,
// where it is not summed).
long double kiefer_series_tail(long double a, long double h)
{
    if (a >= far_tail(h))
        return std::numeric_limits<long double>::quiet_NaN();
    const long double cdf = BeyondKieferSeries(h).at(a);
    return std::clamp(1 - cdf, 0.0L, 1.0L);
}

// 1 - A_h(a) in the tail along the saddle-point path, tried on lines Re z =
// z0 from the saddle's place down to a fifth of it: where the saddle of the
// path's Gaussian leaves the real axis (a below about h / 2), the lines
// nearer the origin cancel least, with Debye's expansion taken down to Re w
// = 0.15. An answer needs two lines that agree to 1e-10, or one that
// cancels less than two digits; NaN where none does.
long double kiefer_tail_by_paths(long double a, long double h)
{
    const long double square = a * a - (h - 1) * a;
    const long double saddle = a + std::sqrt(std::max(square, 0.0L));
    struct Line
    {
        long double tail, cancelled;
    };
    std::vector<Line> lines;
    for (long double fraction : {1.0L, 0.7L, 0.5L, 0.35L, 0.25L, 0.2L, 1.25L, 1.6L}) {
        const long double z0 = fraction * saddle;
        long double cancelled = 0;
        const long double log_integral = log_path_integral(a, h, z0, 0.15L, &cancelled);
        if (std::isnan(log_integral))
            continue;
        // The scale and the integral may each pass the range of long double
        // where their product does not.
        const long double log_tail = path_log_scale(a, h, z0) + log_integral + std::log(std::numbers::pi_v<long double>);
        const long double tail = log_tail < -800 ? 0 : std::exp(log_tail);
        if (cancelled < 100)
            return tail;
        for (const Line &line : lines)
            if (std::fabs(line.tail - tail) <= 1e-10L * tail)
                return line.cancelled < cancelled ? line.tail : tail;
        lines.push_back({tail, cancelled});
    }
    return std::numeric_limits<long double>::quiet_NaN();
}

// P(T >= a) beyond largest_df. The series where its tail keeps its digits;
// in the tail the saddle-point path; 0 where a bound puts the tail below
// the smallest double. Where neither holds (tails below 1e-8, between the
// series' reach and the path's: a few hundred degrees of freedom and more)
// the answer is an upper bound of the tail, the series' value plus its
// error or Ville's bound if smaller: a p-value that errs only towards
// caution, and never above 1e-8 + 1e-14 (the series' error is some 1e-16).
double kiefer_sf_beyond(long double a, long double h)
{
    if (!(a > 0))
        return 1;
    // Five standard deviations (h/8)^(1/2) above the mean h/4 and more, the
    // bound may settle it, or make the series, long there, needless.
    const bool far = a - h / 4 > 5 * std::sqrt(h / 8);
    long double log_bound = far ? kiefer_log_upper_bound(a, h) : 0;
    if (log_bound < -746)
        return 0;
    // Where the bound lies far below the series' floor, the series (only
    // a finer bound there) is worth its cost while Boost's zeros are few.
    const bool summed = log_bound > std::log(series_floor / 1000) || h <= largest_boost_series_df;
    const long double series = summed ? kiefer_series_tail(a, h) : std::numeric_limits<long double>::quiet_NaN();
    if (series >= series_floor)
        return double(series);
    const long double path = kiefer_tail_by_paths(a, h);
    if (path >= 0 && path < 2 * series_floor)
        return double(path);
    if (!far)
        log_bound = kiefer_log_upper_bound(a, h);
    if (log_bound < -746)
        return 0;
    const long double bound = std::exp(log_bound);
    return double(std::isnan(series) ? bound : std::min(bound, series + 1e-14L));
}

}  // namespace

double ds_p_value_kolmogorov_smirnov_k_sample(double statistic, double df) noexcept
{
    if (std::isnan(statistic) || !(df >= 1))
        return not_a_number;
    if (!valid_df(df))
        return guarded([&] { return kiefer_sf_beyond(statistic, df); });
    return guarded([&] {
        KieferSeries series(df);
        return double(kiefer_sf(statistic, df, series));
    });
}

double ds_critical_value_kolmogorov_smirnov_k_sample(double level, double df) noexcept
{
    if (!(level >= 0 && level <= 1) || !valid_df(df))
        return not_a_number;
    if (level == 0)
        return infinite;
    return guarded([&] {
        KieferSeries series(df);
        auto sf = [&](double a) { return double(kiefer_sf(a, df, series, level)); };
        double hi = df + 10;
        while (sf(hi) >= level && hi < far_tail(df))
            hi *= 2;
        return solve_decreasing(sf, level, 0, hi);
    });
}

long double ds_kolmogorov_k_pdf(long double x, long double df) noexcept
{
    if (std::isnan(x) || !valid_df(df))
        return std::numeric_limits<long double>::quiet_NaN();
    if (!(x > 0))
        return 0;
    if (df == 1) {
        // T = K^2: the density of K at sqrt(x) over d(K^2)/dK.
        const long double k = std::sqrt(x);
        return kolmogorov_limit_pdf(k) / (2 * k);
    }
    if (x >= far_tail(df))
        return 0;
    return guarded([&] { return std::max(0.0L, KieferSeries(df).at(x).pdf); });
}

namespace {

double k_sample_statistic(const double *values, const int32_t *groups, const int32_t *weights, int64_t n,
                          int64_t group_count)
{
    if (!values || !groups || n < 1 || group_count < 2)
        return not_a_number;
    auto weight = [&](int64_t i) { return frequency_weight(weights, i); };

    std::vector<int64_t> group_total(size_t(group_count), 0);
    for (int64_t i = 0; i < n; ++i) {
        if (groups[i] < 0 || groups[i] >= group_count || std::isnan(values[i]))
            return not_a_number;
        group_total[size_t(groups[i])] += weight(i);
    }
    std::vector<int64_t> present;
    for (int64_t j = 0; j < group_count; ++j)
        if (group_total[size_t(j)] > 0)
            present.push_back(j);
    if (present.size() < 2)
        return not_a_number;
    const int64_t total = std::accumulate(group_total.begin(), group_total.end(), int64_t(0));

    // Entries may come in any order (runs of ties close group by group).
    const AscendingOrder entry(values, n);

    std::vector<int64_t> below(size_t(group_count), 0);
    int64_t below_total = 0;
    long double t = 0;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = entry[k];
        below[size_t(groups[i])] += weight(i);
        below_total += weight(i);
        // The empirical distributions are compared once all ties of a value are in.
        if (k + 1 < n && values[entry[k + 1]] == values[i])
            continue;
        t = std::max(t, ds_kolmogorov_smirnov_k_sample_sum(below.data(), group_total.data(), present.data(),
                                                           int64_t(present.size()), below_total, total));
    }
    return double(t);
}

}  // namespace

long double ds_kolmogorov_smirnov_k_sample_sum(const int64_t *below, const int64_t *group_total,
                                               const int64_t *present, int64_t present_count,
                                               int64_t below_total, int64_t total) noexcept
{
    long double sum = 0;
    for (int64_t k = 0; k < present_count; ++k) {
        const int64_t j = present[k];
        // n_j (F_j - F)^2 = (c_j N - n_j C)^2 / (N^2 n_j), the difference exact in integers.
        const __int128 difference = (__int128)below[j] * total - (__int128)group_total[j] * below_total;
        const long double scaled = ds_float_from_int128<long double>(difference) / total;
        sum += scaled * scaled / group_total[j];
    }
    return sum;
}

double ds_kolmogorov_smirnov_k_sample(const double *values, const int32_t *groups, const int32_t *weights,
                                      int64_t n, int64_t group_count) noexcept
{
    return guarded([&] { return k_sample_statistic(values, groups, weights, n, group_count); });
}
