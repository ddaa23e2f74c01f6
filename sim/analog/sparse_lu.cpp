/*
 * Solves sparse linear systems by LU and keeps analyses and factors for reuse. An analysis turns a
 * list of entries into sorted columns and an elimination order; it must come before a solve, which
 * renews the last factors where their pivots still hold and otherwise factors afresh. Substitution
 * then overwrites the right-hand side with the solution. The cache hands out copies of earlier
 * analyses, and finds finished factors by group, mode and step. Its stores are held to byte
 * budgets by dropping what was used longest ago, judged by one shared clock.
 */
#include "analog/sparse_lu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "analog/recent.h"

namespace sim {
namespace {

// A reused or diagonal pivot must be at least this fraction of the column's largest.
constexpr double Pivot_Tol = 1e-3;
// An absolute floor on a column's largest candidate, below which the matrix counts as singular.
constexpr double Tiny = 1e-300;

// Minimum degree on the symmetric pattern; ties go to the lowest index. The
// queue holds (degree, node) pairs and drops stale ones as they come up, so
// that it picks what an ordered set of the present degrees would.
std::vector<int> Min_Degree(int N, const std::vector<int>& Ap, const std::vector<int>& Ai) {
  // Upper bounds for the list lengths: an entry and its mirror image both count at both ends, and
  // the duplicates go only after sorting below.
  std::vector<int> Count(static_cast<std::size_t>(N), 0);
  for (int c = 0; c < N; ++c)
    for (int p = Ap[c]; p < Ap[c + 1]; ++p)
      if (Ai[p] != c) ++Count[c], ++Count[Ai[p]];
  std::vector<std::vector<int>> Adj(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) Adj[i].reserve(static_cast<std::size_t>(Count[i]));
  for (int c = 0; c < N; ++c)
    for (int p = Ap[c]; p < Ap[c + 1]; ++p)
      if (Ai[p] != c) {
        Adj[c].push_back(Ai[p]);
        Adj[Ai[p]].push_back(c);
      }
  using Item = std::pair<std::size_t, int>;  // (degree, node)
  std::vector<Item> Heap;
  Heap.reserve(static_cast<std::size_t>(N) * 2);
  for (int i = 0; i < N; ++i) {
    auto& A = Adj[i];
    std::sort(A.begin(), A.end());
    A.erase(std::unique(A.begin(), A.end()), A.end());
    Heap.push_back({A.size(), i});
  }
  const auto Later = std::greater<Item>();
  std::make_heap(Heap.begin(), Heap.end(), Later);
  std::vector<char> Done(static_cast<std::size_t>(N), 0);
  std::vector<int> Order, Merged;
  Order.reserve(static_cast<std::size_t>(N));
  while (static_cast<int>(Order.size()) < N) {
    std::pop_heap(Heap.begin(), Heap.end(), Later);
    const Item Top = Heap.back();
    Heap.pop_back();
    const int Best = Top.second;
    // Each change of a list pushes a new pair, so a node still to be ordered has its present
    // degree in the heap, and the heap cannot run empty before Order is full. A pair whose degree
    // is out of date, or whose node is done, is skipped.
    if (Done[Best] || Adj[Best].size() != Top.first) continue;
    Done[Best] = 1;
    Order.push_back(Best);
    std::vector<int> Nb = std::move(Adj[Best]);
    Adj[Best].clear();
    // The neighbours become a clique. A hub (the common net of a board,
    // next to every shunt) takes the few new neighbours in place rather than
    // by a merge over its whole list, which made the order quadratic.
    for (int U : Nb) {
      std::vector<int>& A = Adj[U];
      // With 3 neighbours, a list of more than 24 is edited in place. Both branches must leave the
      // same sorted list without U and Best, or the order would depend on which one ran.
      if (Nb.size() * 8 < A.size()) {
        auto Gone = std::lower_bound(A.begin(), A.end(), Best);
        if (Gone != A.end() && *Gone == Best) A.erase(Gone);
        for (int W : Nb) {
          if (W == U) continue;
          auto At = std::lower_bound(A.begin(), A.end(), W);
          if (At == A.end() || *At != W) A.insert(At, W);
        }
      } else {
        Merged.clear();
        std::set_union(A.begin(), A.end(), Nb.begin(), Nb.end(), std::back_inserter(Merged));
        // The union brings in U from Nb and still holds Best from A; neither may stay, as the
        // list's size serves as the degree.
        Merged.erase(std::remove_if(Merged.begin(), Merged.end(), [&](int W) { return W == U || W == Best; }),
                     Merged.end());
        A.swap(Merged);
      }
      Heap.push_back({A.size(), U});
      std::push_heap(Heap.begin(), Heap.end(), Later);
    }
  }
  return Order;
}

// The pivot rule, independent of the order the candidates are met in: the
// diagonal when it is large enough, else the largest, the lowest row on a
// tie. Each candidate row is looked at once; Big is the largest magnitude.
template <typename T>
struct Pivot_Rule {
  const std::vector<T>& X;
  int Best = -1;
  double Big = 0;
  void Look(int R) {
    const double M = std::abs(X[R]);
    // A zero cannot become Best, since a tie needs an earlier Best; a column of zeros therefore
    // leaves -1.
    if (M > Big || (M == Big && Best >= 0 && R < Best)) {
      Big = M;
      Best = R;
    }
  }
  int Pick(int Diag, bool Diag_Candidate) const {
    // With Big at 50 the diagonal is kept at 0.06 but not at 0.04, the limit being 0.05.
    // Preferring it keeps the pivots close to the order chosen for low fill.
    if (Diag_Candidate && std::abs(X[Diag]) >= Pivot_Tol * Big && std::abs(X[Diag]) > 0) return Diag;
    return Best;
  }
};

}  // namespace

Solver_Stats& Stats() {
  static Solver_Stats S;
  return S;
}

// Real and complex values are remembered apart, so factoring one kind leaves the other's record
// alone.
template <>
std::vector<double>& Sparse_Lu::Last_Values<double>() {
  return Real_Last_;
}
template <>
std::vector<std::complex<double>>& Sparse_Lu::Last_Values<std::complex<double>>() {
  return Cplx_Last_;
}

// Entries are (row, column) pairs in any order, repeats allowed, with both indices from 0 to N -
// 1.
void Sparse_Lu::Analyse(int N, const std::vector<std::pair<int, int>>& Entries) {
  Clear();
  ++Stats().Analyses;
  Stats().Analysed_Size += N;
  N_ = N;
  // Rows by column (each entry once, the diagonal always), sorted within
  // each column: the entries bucketed by column, then each bucket sorted.
  std::vector<int> Start(static_cast<std::size_t>(N) + 1, 0);
  for (const auto& E : Entries) ++Start[static_cast<std::size_t>(E.second) + 1];
  // The extra 1 makes room for the diagonal. For N = 2 with (1,0) given twice, Start becomes 0, 3,
  // 4: column 0 holds rows 0, 1, 1, and drops to 0, 1 once made unique.
  for (int c = 0; c < N; ++c) Start[c + 1] += Start[c] + 1;
  std::vector<int> Rows(static_cast<std::size_t>(Start[N]));
  std::vector<int> Fill(Start.begin(), Start.end() - 1);
  for (int c = 0; c < N; ++c) Rows[static_cast<std::size_t>(Fill[c]++)] = c;
  for (const auto& E : Entries) Rows[static_cast<std::size_t>(Fill[E.second]++)] = E.first;
  Ap_.assign(static_cast<std::size_t>(N) + 1, 0);
  Ai_.reserve(Rows.size());
  for (int c = 0; c < N; ++c) {
    auto B = Rows.begin() + Start[c], E = Rows.begin() + Start[c + 1];
    std::sort(B, E);
    Ai_.insert(Ai_.end(), B, std::unique(B, E));
    Ap_[c + 1] = static_cast<int>(Ai_.size());
  }
  Q_ = Min_Degree(N, Ap_, Ai_);
  Ready_ = true;
}

// A binary search, which relies on the rows being sorted within each column; -1 means that the
// position is outside the pattern.
int Sparse_Lu::Slot(int Row, int Col) const {
  auto B = Ai_.begin() + Ap_[Col], E = Ai_.begin() + Ap_[Col + 1];
  auto It = std::lower_bound(B, E, Row);
  return It != E && *It == Row ? static_cast<int>(It - Ai_.begin()) : -1;
}

// Left-looking factorisation with a fresh pivot sequence; the fill of each
// column is the reach of its pattern through the columns of L before it.
template <typename T>
bool Sparse_Lu::Factor(Factors<T>& F, const std::vector<T>& Values) {
  const int N = N_;
  ++Stats().Factors;
  // Cleared first, so that a return part way leaves the factors marked unusable.
  F.Valid = false;
  F.Prow.assign(static_cast<std::size_t>(N), -1);
  F.Pinv.assign(static_cast<std::size_t>(N), -1);
  // L keeps original row numbers in Li and leaves out its unit diagonal; U keeps pivot steps in
  // Ui. Prow gives the row of a step and Pinv the step of a row, -1 while the row has no pivot.
  F.Lp.assign(1, 0);
  F.Up.assign(1, 0);
  F.Li.clear();
  F.Lx.clear();
  F.Ui.clear();
  F.Ux.clear();
  F.X.assign(static_cast<std::size_t>(N), T(0));
  Last_Values<T>().clear();
  std::vector<int> Mark(static_cast<std::size_t>(N), -1), Xi(static_cast<std::size_t>(N)),
      Stk(static_cast<std::size_t>(N)), Pos(static_cast<std::size_t>(N)), Cand;
  auto& X = F.X;
  for (int k = 0; k < N; ++k) {
    const int J = Q_[k];
    int Top = N;
    // A depth-first search with its own stack, where Pos remembers the place to resume in each
    // column of L. Rows are written to Xi from the end backwards as they finish, so reading from
    // Top upwards meets a row before the rows it updates.
    for (int p = Ap_[J]; p < Ap_[J + 1]; ++p) {
      if (Mark[Ai_[p]] == k) continue;
      int Head = 0;
      Stk[0] = Ai_[p];
      while (Head >= 0) {
        int V = Stk[Head];
        int S = F.Pinv[V];
        if (Mark[V] != k) {
          Mark[V] = k;
          Pos[Head] = S < 0 ? 0 : F.Lp[S];
        }
        int End = S < 0 ? 0 : F.Lp[S + 1];
        bool Leaf = true;
        for (int q = Pos[Head]; q < End; ++q) {
          int W = F.Li[q];
          if (Mark[W] == k) continue;
          Pos[Head] = q + 1;
          Stk[++Head] = W;
          Leaf = false;
          break;
        }
        if (Leaf) {
          --Head;
          Xi[--Top] = V;
        }
      }
    }
    // X is zero between columns, so rows that are only fill start from zero here.
    for (int p = Ap_[J]; p < Ap_[J + 1]; ++p) X[Ai_[p]] = Values[p];
    Cand.clear();
    for (int t = Top; t < N; ++t) {
      int I = Xi[t];
      int S = F.Pinv[I];
      if (S < 0) {
        Cand.push_back(I);
        continue;
      }
      // Final by now, because the search order has already applied every update to this row.
      T Xv = X[I];
      F.Ui.push_back(S);
      F.Ux.push_back(Xv);
      for (int q = F.Lp[S]; q < F.Lp[S + 1]; ++q) X[F.Li[q]] -= F.Lx[q] * Xv;
    }
    Pivot_Rule<T> Rule{X};
    for (int I : Cand) Rule.Look(I);
    const int Piv = Rule.Pick(J, Mark[J] == k && F.Pinv[J] < 0);
    if (Piv < 0 || Rule.Big < Tiny) {
      for (int t = Top; t < N; ++t) X[Xi[t]] = T(0);
      return false;
    }
    T D = X[Piv];
    // The pivot goes in last; Refactor and Substitute look for it at the end of U's column.
    F.Ui.push_back(k);
    F.Ux.push_back(D);
    F.Pinv[Piv] = k;
    F.Prow[k] = Piv;
    for (int I : Cand)
      if (I != Piv) {
        F.Li.push_back(I);
        F.Lx.push_back(X[I] / D);
      }
    // Only the rows reached are cleared, which restores the all-zero X without a pass over all N
    // rows for each column.
    for (int t = Top; t < N; ++t) X[Xi[t]] = T(0);
    F.Lp.push_back(static_cast<int>(F.Li.size()));
    F.Up.push_back(static_cast<int>(F.Ui.size()));
  }
  F.Valid = true;
  Last_Values<T>() = Values;
  return true;
}

// The numbers only, over the last pivot sequence and fill; false when the
// pivot rule would now choose another row.
template <typename T>
bool Sparse_Lu::Refactor(Factors<T>& F, const std::vector<T>& Values) {
  const int N = N_;
  ++Stats().Refactors;
  auto& X = F.X;
  // Columns whose entries are as last factored, and which take no column
  // that changed, give the same numbers again: they are left as they are.
  std::vector<T>& Last = Last_Values<T>();
  const bool Known = Last.size() == Values.size();
  Changed_.assign(static_cast<std::size_t>(N), 1);
  for (int k = 0; k < N; ++k) {
    const int J = Q_[k];
    const int Ud = F.Up[k + 1] - 1;
    if (Known) {
      bool Same = true;
      // Bits are compared, not numbers: 0.0 against -0.0 counts as a change and merely costs a
      // recomputation.
      for (int p = Ap_[J]; Same && p < Ap_[J + 1]; ++p) Same = std::memcmp(&Values[p], &Last[p], sizeof(T)) == 0;
      // U's entries name the earlier steps this column draws on. With entries at steps 1 and 3, it
      // is skipped only if both of those were skipped too.
      for (int q = F.Up[k]; Same && q < Ud; ++q) Same = !Changed_[F.Ui[q]];
      if (Same) {
        Changed_[k] = 0;
        continue;
      }
    }
    for (int p = Ap_[J]; p < Ap_[J + 1]; ++p) X[Ai_[p]] = Values[p];
    // The stored order is the one Factor eliminated in, so each X[R] is final when it is read.
    for (int q = F.Up[k]; q < Ud; ++q) {
      int R = F.Prow[F.Ui[q]];
      T Xv = X[R];
      X[R] = T(0);
      F.Ux[q] = Xv;
      int S = F.Ui[q];
      for (int r = F.Lp[S]; r < F.Lp[S + 1]; ++r) X[F.Li[r]] -= F.Lx[r] * Xv;
    }
    // The candidates are the rows of L's column and the pivot row.
    const int Pr = F.Prow[k];
    const int* Rows = F.Li.data() + F.Lp[k];
    const int Count = F.Lp[k + 1] - F.Lp[k];
    Pivot_Rule<T> Rule{X};
    bool Has_J = Pr == J;
    for (int q = 0; q < Count; ++q) {
      Rule.Look(Rows[q]);
      Has_J |= Rows[q] == J;
    }
    Rule.Look(Pr);
    const int Piv = Rule.Pick(J, F.Pinv[J] >= k && Has_J);
    T D = X[Pr];
    // Earlier columns may already hold new numbers, so the factors are now a mixture and must be
    // marked invalid. X is cleared for the next use; the rows of U were zeroed on the way.
    if (Piv != Pr || Rule.Big < Tiny) {
      for (int q = 0; q < Count; ++q) X[Rows[q]] = T(0);
      X[Pr] = T(0);
      F.Valid = false;
      return false;
    }
    F.Ux[Ud] = D;
    X[Pr] = T(0);
    for (int r = F.Lp[k]; r < F.Lp[k + 1]; ++r) {
      F.Lx[r] = X[F.Li[r]] / D;
      X[F.Li[r]] = T(0);
    }
  }
  Last = Values;
  return true;
}

// Tries the stored pivots first and falls back to a fresh factorisation if there are none or they
// no longer hold. B is untouched when this returns false.
template <typename T>
bool Sparse_Lu::Solve_T(Factors<T>& F, const std::vector<T>& Values, std::vector<T>& B) {
  if (!Ready_) return false;
  ++Stats().Solves;
  if (!(F.Valid && Refactor(F, Values)) && !Factor(F, Values)) return false;
  Substitute(F, B);
  return true;
}

// Forward through L by original rows, back through U by pivot steps, then out to the original
// columns through Q_. F.X serves as scratch and must be handed back all zero, as both
// factorisations count on it.
template <typename T>
void Sparse_Lu::Substitute(Factors<T>& F, std::vector<T>& B) const {
  const int N = N_;
  // Right-hand sides are mostly zero (a few sources, the charged parts):
  // a zero contributes nothing to the columns it would update.
  for (int k = 0; k < N; ++k) {
    T Xk = B[F.Prow[k]];
    if (Xk == T(0)) continue;
    for (int q = F.Lp[k]; q < F.Lp[k + 1]; ++q) B[F.Li[q]] -= F.Lx[q] * Xk;
  }
  auto& Z = F.X;
  for (int k = 0; k < N; ++k) Z[k] = B[F.Prow[k]];
  for (int k = N - 1; k >= 0; --k) {
    const int Ud = F.Up[k + 1] - 1;
    Z[k] /= F.Ux[Ud];
    T Zk = Z[k];
    if (Zk == T(0)) continue;
    for (int q = F.Up[k]; q < Ud; ++q) Z[F.Ui[q]] -= F.Ux[q] * Zk;
  }
  for (int k = 0; k < N; ++k) {
    B[Q_[k]] = Z[k];
    Z[k] = T(0);
  }
}

// Takes the factors as they are, without seeing the matrix values. Only validity and size are
// checked, so the caller must know that they belong to this matrix and elimination order.
template <typename T>
bool Sparse_Lu::Solve_With(Factors<T>& F, std::vector<T>& B) const {
  if (!Ready_ || !F.Valid || static_cast<int>(F.Prow.size()) != N_) return false;
  ++Stats().Solves;
  ++Stats().Reuses;
  Substitute(F, B);
  return true;
}
// The template bodies are in this file, so the kinds used elsewhere have to be instantiated here.
template bool Sparse_Lu::Solve_With<double>(Factors<double>&, std::vector<double>&) const;
template bool Sparse_Lu::Solve_With<std::complex<double>>(Factors<std::complex<double>>&,
                                                         std::vector<std::complex<double>>&) const;

bool Sparse_Lu::Solve(const std::vector<double>& Values, std::vector<double>& B) {
  return Solve_T(Real_, Values, B);
}

bool Sparse_Lu::Solve(const std::vector<std::complex<double>>& Values, std::vector<std::complex<double>>& B) {
  return Solve_T(Cplx_, Values, B);
}


std::size_t Sparse_Lu::Bytes() const {
  return (Ap_.capacity() + Ai_.capacity() + Q_.capacity()) * sizeof(int) + Real_.Bytes() + Cplx_.Bytes() +
         Real_Last_.capacity() * sizeof(double) + Cplx_Last_.capacity() * sizeof(std::complex<double>) +
         Changed_.capacity();
}

namespace {
constexpr std::size_t Max_Analyses = 64, Max_Groups = 128, Max_Factors = 1024;

// The size of X already includes the Lu object itself; Lu.Bytes() adds only what its vectors hold.
template <typename E>
std::size_t Entry_Bytes(const E& X) {
  return sizeof X + X.Entries.capacity() * sizeof X.Entries[0] + X.Lu.Bytes();
}
}  // namespace

void Pattern_Cache::Analyse(Sparse_Lu& Lu, int N, const std::vector<std::pair<int, int>>& Entries) {
  ++Clock_;
  uint64_t Hash = 0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(N);
  for (const auto& [R, C] : Entries) {
    // Going through uint32_t keeps a negative column from spreading its sign over the row's half:
    // row 1, column 2 packs to 0x100000002.
    Hash ^= (static_cast<uint64_t>(static_cast<uint32_t>(R)) << 32 | static_cast<uint32_t>(C)) + (Hash << 6) + (Hash >> 2);
    Hash *= 0xff51afd7ed558ccdULL;
  }
  for (std::size_t K = 0; K < Entries_.size(); ++K) {
    Entry& E = Entries_[K];
    if (E.Bytes && E.Hash == Hash && E.N == N && E.Entries == Entries) {
      E.Used = Clock_;
      ++Analysis_Hits_;
      Lu = E.Lu;
      // Notes the entry that Keep may complete with factors; -1 when it has them already.
      Last_ = E.Lu.Factored() ? -1 : static_cast<int>(K);
      return;
    }
  }
  Lu.Analyse(N, Entries);
  Last_ = -1;
  const std::size_t Need = sizeof(Entry) + Entries.size() * sizeof Entries[0] + Lu.Bytes();
  // Too large for the whole budget: the caller still gets the analysis, and nothing else is
  // dropped for it.
  if (Need > Budget_.Analyses) return;
  Lru_Free(Entries_, Analysis_Bytes_, Need, Budget_.Analyses, [](Entry& X) { X = Entry{}; });
  Entry& E = Lru_Slot(Entries_, Max_Analyses);
  // At the limit on entries the slot may still be in use, so its old size comes off the total
  // before it is overwritten.
  Analysis_Bytes_ -= E.Bytes;
  E = Entry{N, Entries, Lu, Clock_, 0, Hash};
  E.Bytes = Entry_Bytes(E);
  Analysis_Bytes_ += E.Bytes;
  Last_ = static_cast<int>(&E - Entries_.data());
}

void Pattern_Cache::Keep(const Sparse_Lu& Lu) {
  if (Last_ < 0 || !Lu.Factored()) return;
  // The analysis last handed out may have gone to another circuit since;
  // factors go only to the entry of their own pattern.
  Entry& E = Entries_[static_cast<std::size_t>(Last_)];
  Last_ = -1;
  if (!E.Bytes || !E.Lu.Same_Pattern(Lu)) return;
  Analysis_Bytes_ -= E.Bytes;
  E.Lu = Lu;
  E.Bytes = Entry_Bytes(E);
  E.Used = ++Clock_;
  if (E.Bytes > Budget_.Analyses) {
    E = Entry{};
    return;
  }
  // E's own size is out of the total at this point and its Used is the newest, so the others go
  // first; once they are gone the total is 0 and E fits, so E itself is not dropped.
  Lru_Free(Entries_, Analysis_Bytes_, E.Bytes, Budget_.Analyses, [](Entry& X) { X = Entry{}; });
  Analysis_Bytes_ += E.Bytes;
}

uint64_t Pattern_Cache::Group(const std::vector<uint64_t>& Desc) {
  ++Clock_;
  const uint64_t Hash = Hash_Words(Desc);
  for (Group_Entry& G : Groups_)
    if (G.Bytes && G.Hash == Hash && G.Desc == Desc) {
      G.Used = Clock_;
      return G.Id;
    }
  const std::size_t Need = sizeof(Group_Entry) + Desc.size() * sizeof Desc[0];
  // A description too long to keep gets a new number on every call, so factors stored under that
  // number are not found again through it.
  if (Need > Budget_.Groups) return Next_Group_++;
  Lru_Free(Groups_, Group_Bytes_, Need, Budget_.Groups, [](Group_Entry& X) { X = Group_Entry{}; });
  Group_Entry& G = Lru_Slot(Groups_, Max_Groups);
  Group_Bytes_ -= G.Bytes;
  G = Group_Entry{Next_Group_++, Hash, Clock_, Desc, 0};
  G.Bytes = sizeof G + G.Desc.capacity() * sizeof G.Desc[0];
  Group_Bytes_ += G.Bytes;
  return G.Id;
}

std::size_t Pattern_Cache::Key_Hash::operator()(const Factor_Key& K) const {
  uint64_t D;
  // Copies the bits of Dt, since a conversion to an integer would turn steps of 1e-6 and 2e-6 both
  // into 0.
  std::memcpy(&D, &K.Dt, sizeof D);
  uint64_t H = K.Group * 0x9e3779b97f4a7c15ULL ^ (D + 0x632be59bd9b4e019ULL + static_cast<uint64_t>(K.Mode));
  H ^= H >> 31;
  H *= 0xff51afd7ed558ccdULL;
  return static_cast<std::size_t>(H ^ (H >> 29));
}

template <>
Pattern_Cache::Factor_Store<double>& Pattern_Cache::Store<double>() {
  return Real_Store_;
}
template <>
Pattern_Cache::Factor_Store<std::complex<double>>& Pattern_Cache::Store<std::complex<double>>() {
  return Complex_Store_;
}

// The pointer leads into the store's vector, so it must be used before the next Keep_Factors,
// which may move or replace the item.
template <typename T>
Sparse_Lu::Factors<T>* Pattern_Cache::Find_Factors(uint64_t Group, int Mode, double Dt) {
  Factor_Store<T>& St = Store<T>();
  auto It = St.Index.find(Factor_Key{Group, Mode, Dt});
  if (It == St.Index.end()) return nullptr;
  auto& Item = St.Items[It->second];
  Item.Used = ++Clock_;
  ++Factor_Hits_;
  return &Item.F;
}

// Drops the least recently used factors of either kind until Need more bytes fit.
void Pattern_Cache::Free_Factors(std::size_t Need) {
  auto Oldest = [](auto& St) {
    decltype(&St.Items[0]) Old = nullptr;
    for (auto& It : St.Items)
      if (It.Bytes && (!Old || It.Used < Old->Used)) Old = &It;
    return Old;
  };
  auto Drop = [this](auto& St, auto& It) {
    St.Index.erase(It.Key);
    Factor_Bytes_ -= It.Bytes;
    It = {};
  };
  while (Factor_Bytes_ + Need > Budget_.Factors) {
    auto* R = Oldest(Real_Store_);
    auto* C = Oldest(Complex_Store_);
    // Both kinds share one budget and one clock, so their ages compare directly: with the oldest
    // real factors used at 7 and the oldest complex ones at 4, the complex ones go.
    if (R && (!C || R->Used < C->Used))
      Drop(Real_Store_, *R);
    else if (C)
      Drop(Complex_Store_, *C);
    else
      return;
  }
}

template <typename T>
void Pattern_Cache::Keep_Factors(uint64_t Group, int Mode, double Dt, const Sparse_Lu::Factors<T>& F) {
  if (!F.Valid) return;
  Factor_Store<T>& St = Store<T>();
  const Factor_Key Key{Group, Mode, Dt};
  // Factors already stored under this key stay, and their age is not renewed.
  if (St.Index.count(Key)) return;
  const std::size_t Need = sizeof(typename Factor_Store<T>::Item) + F.Bytes();
  if (Need > Budget_.Factors) return;
  Free_Factors(Need);
  auto& Item = Lru_Slot(St.Items, Max_Factors);
  // A slot taken over at the limit must lose its old key, or that key would lead to the new
  // factors.
  if (Item.Bytes) {
    St.Index.erase(Item.Key);
    Factor_Bytes_ -= Item.Bytes;
  }
  Item.Key = Key;
  Item.Used = ++Clock_;
  Item.F = F;
  Item.Bytes = sizeof Item + Item.F.Bytes();
  Factor_Bytes_ += Item.Bytes;
  // An index rather than a pointer, as the items move when the vector grows.
  St.Index[Key] = static_cast<std::size_t>(&Item - St.Items.data());
}

template Sparse_Lu::Factors<double>* Pattern_Cache::Find_Factors<double>(uint64_t, int, double);
template Sparse_Lu::Factors<std::complex<double>>* Pattern_Cache::Find_Factors<std::complex<double>>(uint64_t, int,
                                                                                                    double);
template void Pattern_Cache::Keep_Factors<double>(uint64_t, int, double, const Sparse_Lu::Factors<double>&);
template void Pattern_Cache::Keep_Factors<std::complex<double>>(uint64_t, int, double,
                                                               const Sparse_Lu::Factors<std::complex<double>>&);

}  // namespace sim
