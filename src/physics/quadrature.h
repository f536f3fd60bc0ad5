// Gaussian quadrature: the n nodes and weights that integrate every
// polynomial of degree below 2n exactly, on [a, b] (Gauss-Legendre) or
// against a weight function given by a finer quadrature.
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

// The n-point Gauss rule of the measure that `discrete` represents (its
// weights are those of the weight function times the quadrature's): the
// rule integrates every polynomial of degree below 2n as `discrete` does.
// By the discretised Stieltjes procedure on the variable scaled to [-1, 1]
// and the eigenvalues of the Jacobi matrix (Golub and Welsch 1969).
// Precondition: 1 <= n <= the nodes of `discrete`, its weights >= 0 with a
// positive sum; empty otherwise.
Quadrature GaussForWeight(int n, const Quadrature& discrete);

}  // namespace dsdeval::physics

#endif  // DSDEVAL_PHYSICS_QUADRATURE_H_
