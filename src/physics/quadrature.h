// Gauss-Legendre quadrature: the n nodes and weights on [a, b] that
// integrate every polynomial of degree below 2n exactly.
#ifndef DSDEVAL_PHYSICS_QUADRATURE_H_
#define DSDEVAL_PHYSICS_QUADRATURE_H_

#include <vector>

namespace dsdeval::physics {

struct Quadrature {
  std::vector<double> nodes;  // increasing
  std::vector<double> weights;
};

// Precondition: n >= 1; empty otherwise.
Quadrature GaussLegendre(int n, double a, double b);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_QUADRATURE_H_
