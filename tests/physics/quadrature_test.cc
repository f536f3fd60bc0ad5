#include "physics/quadrature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace dsdeval::physics {
namespace {

// The 5-point Gauss-Legendre rule on [-1, 1] (Abramowitz and Stegun 1964,
// table 25.4): nodes 0, +-0.538469310105683, +-0.906179845938664, weights
// 0.568888888888889, 0.478628670499366, 0.236926885056189. Guards against
// a fault in the Legendre recurrence or in the Stieltjes procedure and the
// Jacobi matrix: the Gauss rule of the constant weight, built from a finer
// Gauss-Legendre rule, is the Gauss-Legendre rule itself.
TEST(QuadratureTest, GaussRulesOfTheConstantWeightAreTheTabulatedOnes) {
  const double nodes[] = {-0.906179845938664, -0.538469310105683, 0.0, 0.538469310105683,
                          0.906179845938664};
  const double weights[] = {0.236926885056189, 0.478628670499366, 0.568888888888889,
                            0.478628670499366, 0.236926885056189};
  const Quadrature legendre = GaussLegendre(5, -1.0, 1.0);
  const Quadrature from_weight = GaussForWeight(5, GaussLegendre(40, -1.0, 1.0));
  for (const Quadrature* q : {&legendre, &from_weight}) {
    ASSERT_EQ(q->nodes.size(), 5U);
    ASSERT_EQ(q->weights.size(), 5U);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(q->nodes[i], nodes[i], 1e-14) << i;
      EXPECT_NEAR(q->weights[i], weights[i], 1e-14) << i;
    }
  }
}

// The Gauss rule of the weight x exp(-x^2 / 2) on [0, infinity) (the shape
// of the canting density for small angles), cut at x = 12 where the weight
// is below 1e-30: its n points integrate x^k for k < 2n as the weight's
// moments, int x^k x exp(-x^2/2) dx = 2^(k/2) Gamma(1 + k/2). Guards against
// a rule that is exact only for the constant weight (weights not carried
// into the recurrence, a wrong scaling of the variable), and against nodes
// outside the interval.
TEST(QuadratureTest, GaussRuleOfAWeightIntegratesItsMoments) {
  Quadrature fine = GaussLegendre(200, 0.0, 12.0);
  for (std::size_t j = 0; j < fine.nodes.size(); ++j) {
    const double x = fine.nodes[j];
    fine.weights[j] *= x * std::exp(-0.5 * x * x);
  }
  const int n = 5;
  const Quadrature q = GaussForWeight(n, fine);
  ASSERT_EQ(q.nodes.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < q.nodes.size(); ++i) {
    EXPECT_GT(q.nodes[i], 0.0);
    EXPECT_LT(q.nodes[i], 12.0);
    EXPECT_GT(q.weights[i], 0.0);
    if (i > 0) {
      EXPECT_GT(q.nodes[i], q.nodes[i - 1]);
    }
  }
  for (int k = 0; k < 2 * n; ++k) {
    double sum = 0.0;
    for (std::size_t i = 0; i < q.nodes.size(); ++i) sum += q.weights[i] * std::pow(q.nodes[i], k);
    const double moment = std::pow(2.0, 0.5 * k) * std::tgamma(1.0 + 0.5 * k);
    EXPECT_NEAR(sum / moment, 1.0, 1e-12) << k;
  }
}

// Guards against a rule made from what cannot define one.
TEST(QuadratureTest, RefusesWhatDefinesNoRule) {
  const Quadrature three = GaussLegendre(3, 0.0, 1.0);
  EXPECT_TRUE(GaussForWeight(4, three).nodes.empty());  // more points than the measure
  EXPECT_TRUE(GaussForWeight(0, three).nodes.empty());
  Quadrature negative = three;
  negative.weights[1] = -1.0;
  EXPECT_TRUE(GaussForWeight(2, negative).nodes.empty());
  Quadrature zero = three;
  for (double& w : zero.weights) w = 0.0;
  EXPECT_TRUE(GaussForWeight(2, zero).nodes.empty());
  EXPECT_TRUE(GaussLegendre(0, 0.0, 1.0).nodes.empty());
}

}  // namespace
}  // namespace dsdeval::physics
