/*
 * Builds n-point Gauss rules by two independent routes that share only the Quadrature result.
 * GaussLegendre() finds polynomial roots on an interval directly. GaussForWeight() takes an
 * already discretised measure, runs a three-term recurrence over its points and reads nodes and
 * weights off a symmetric tridiagonal matrix. Both return an empty rule on rejected input, so
 * callers must check for one.
 */
#include "physics/quadrature.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsdeval::physics {

Quadrature GaussLegendre(int n, double a, double b) {
  Quadrature q;
  if (n < 1) return q;
  q.nodes.resize(static_cast<std::size_t>(n));
  q.weights.resize(static_cast<std::size_t>(n));
  const double half = 0.5 * (b - a);
  const double middle = 0.5 * (b + a);
  // The roots of P_n by Newton's method from the usual first guesses; the
  // weights 2 / ((1 - x^2) P_n'(x)^2). Roots come in pairs +-x.
  for (int i = 0; i < (n + 1) / 2; ++i) {
    // The guesses start at the largest root and move inward, so low fills upwards and high
    // downwards, leaving the nodes increasing when a < b. For n = 1 on [0, 4], x goes to 0 and the
    // rule is node 2, weight 4.
    double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double derivative = 1.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0;
      double p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (x * p1 - p0) / (x * x - 1.0);
      const double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) < 1e-15) break;
    }
    const double w = 2.0 / ((1.0 - x * x) * derivative * derivative);
    const auto low = static_cast<std::size_t>(i);
    // For odd n the last pass has low == high and writes the middle node twice.
    const auto high = static_cast<std::size_t>(n - 1 - i);
    q.nodes[low] = middle - half * x;
    q.nodes[high] = middle + half * x;
    q.weights[low] = half * w;
    q.weights[high] = half * w;
  }
  return q;
}

Quadrature GaussForWeight(int n, const Quadrature& discrete) {
  Quadrature q;
  const std::size_t points = discrete.nodes.size();
  if (n < 1 || points != discrete.weights.size() || static_cast<std::size_t>(n) > points) return q;
  double total = 0.0;
  for (const double w : discrete.weights) {
    // The negated comparison also rejects NaN weights.
    if (!(w >= 0.0)) return q;
    total += w;
  }
  if (!(total > 0.0) || !std::isfinite(total)) return q;
  // On t in [-1, 1], where the recurrence is well scaled.
  const auto [low, high] = std::ranges::minmax(discrete.nodes);
  const double middle = 0.5 * (high + low);
  // Coinciding nodes would give a zero half-width; 1 avoids dividing by it.
  const double half = high > low ? 0.5 * (high - low) : 1.0;
  std::vector<double> t(points);
  for (std::size_t j = 0; j < points; ++j) t[j] = (discrete.nodes[j] - middle) / half;
  // The orthonormal polynomials at the nodes: p_{k+1} b_{k+1} = (t - a_k)
  // p_k - b_k p_{k-1}, a_k = <t p_k, p_k>, b_{k+1} = |(t - a_k) p_k - b_k p_{k-1}|.
  const auto size = static_cast<Eigen::Index>(n);
  Eigen::VectorXd diagonal(size);
  Eigen::VectorXd below(std::max<Eigen::Index>(size - 1, 1));
  std::vector<double> previous(points, 0.0);
  // The constant polynomial, scaled to unit norm in the measure.
  std::vector<double> current(points, 1.0 / std::sqrt(total));
  std::vector<double> next(points);
  double b = 0.0;
  for (Eigen::Index k = 0; k < size; ++k) {
    double a = 0.0;
    for (std::size_t j = 0; j < points; ++j) {
      a += discrete.weights[j] * t[j] * current[j] * current[j];
    }
    diagonal(k) = a;
    if (k + 1 == size) break;
    double norm = 0.0;
    for (std::size_t j = 0; j < points; ++j) {
      next[j] = (t[j] - a) * current[j] - b * previous[j];
      norm += discrete.weights[j] * next[j] * next[j];
    }
    b = std::sqrt(norm);
    if (!(b > 0.0)) return q;  // the measure has fewer than n points
    below(k) = b;
    for (std::size_t j = 0; j < points; ++j) next[j] /= b;
    // Two swaps rotate the three buffers, leaving the older polynomial's storage as scratch for
    // the next pass.
    std::swap(previous, current);
    std::swap(current, next);
  }
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> jacobi;
  jacobi.computeFromTridiagonal(diagonal, below.head(size - 1), Eigen::ComputeEigenvectors);
  if (jacobi.info() != Eigen::Success) return q;
  q.nodes.resize(static_cast<std::size_t>(n));
  q.weights.resize(static_cast<std::size_t>(n));
  for (Eigen::Index i = 0; i < size; ++i) {
    const double first = jacobi.eigenvectors()(0, i);
    q.nodes[static_cast<std::size_t>(i)] = middle + half * jacobi.eigenvalues()(i);
    // Eigenvectors have unit length, so the weights add up to total. Nodes 0 and 2 of weight 1
    // with n = 2 give eigenvalues -1 and 1, squared first components 1/2, and hence the same rule
    // back.
    q.weights[static_cast<std::size_t>(i)] = total * first * first;
  }
  return q;
}

}  // namespace dsdeval::physics
