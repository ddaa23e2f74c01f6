// Sparse LU for the circuit solver: the pattern and a fill-reducing column
// order are set up once per topology; each factorisation then reuses the
// pivot sequence and the fill of the last one and redoes only the numbers,
// pivoting afresh (threshold partial pivoting) when a reused pivot is poor.
#pragma once
#include <complex>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sim {

// Work done by every solver of the process, for benchmarks (not thread-safe).
struct Solver_Stats {
  long Analyses = 0, Factors = 0, Refactors = 0, Solves = 0;
  long Analysed_Size = 0;  // sum of the sizes analysed
  long Reuses = 0;         // solves with factors kept from an earlier, identical matrix
};
Solver_Stats& Stats();

class Sparse_Lu {
 public:
  // Structure of an N x N matrix; entries may repeat. Values are then kept
  // column by column, one slot per distinct entry.
  void Analyse(int N, const std::vector<std::pair<int, int>>& Entries);
  bool Ready() const { return Ready_; }
  bool Factored() const { return Real_.Valid; }
  void Clear() { *this = Sparse_Lu(); }
  int Size() const { return N_; }
  int Entries() const { return static_cast<int>(Ai_.size()); }
  int Slot(int Row, int Col) const;  // -1 when not in the pattern
  // The same analysed structure (size, entries and column order).
  bool Same_Pattern(const Sparse_Lu& O) const { return N_ == O.N_ && Ap_ == O.Ap_ && Ai_ == O.Ai_ && Q_ == O.Q_; }

  // Factorises the matrix held in Values (by slot) and solves in place; false
  // on a zero pivot.
  bool Solve(const std::vector<double>& Values, std::vector<double>& B);
  bool Solve(const std::vector<std::complex<double>>& Values, std::vector<std::complex<double>>& B);

  // The same matrix as a dense row-major array.
  template <typename T>
  std::vector<T> Dense(const std::vector<T>& Values) const {
    std::vector<T> A(static_cast<std::size_t>(N_) * N_, T(0));
    for (int c = 0; c < N_; ++c)
      for (int p = Ap_[c]; p < Ap_[c + 1]; ++p) A[static_cast<std::size_t>(Ai_[p]) * N_ + c] = Values[p];
    return A;
  }

  template <typename T>
  struct Factors {
    std::size_t Bytes() const {
      return (Prow.capacity() + Pinv.capacity() + Lp.capacity() + Li.capacity() + Up.capacity() + Ui.capacity()) *
                 sizeof(int) +
             (Lx.capacity() + Ux.capacity() + X.capacity()) * sizeof(T);
    }
    bool Valid = false;
    std::vector<int> Prow, Pinv;     // pivot row of each step, and its inverse
    std::vector<int> Lp, Li, Up, Ui; // L by original rows (unit diagonal implicit), U by step
    std::vector<T> Lx, Ux;           // U's diagonal last in each column
    std::vector<T> X;                // workspace
  };
  // Memory held: pattern, order and both sets of factors.
  std::size_t Bytes() const;
  // The factors of the last successful factorisation.
  const Factors<double>& Real_Factors() const { return Real_; }
  const Factors<std::complex<double>>& Complex_Factors() const { return Cplx_; }
  bool Complex_Factored() const { return Cplx_.Valid; }
  // Solves in place with factors made earlier for this same pattern.
  template <typename T>
  bool Solve_With(Factors<T>& F, std::vector<T>& B) const;

 private:
  template <typename T>
  bool Factor(Factors<T>& F, const std::vector<T>& Values);
  template <typename T>
  bool Refactor(Factors<T>& F, const std::vector<T>& Values);
  template <typename T>
  bool Solve_T(Factors<T>& F, const std::vector<T>& Values, std::vector<T>& B);
  template <typename T>
  void Substitute(Factors<T>& F, std::vector<T>& B) const;

  // The matrix the present factors of each kind were made from: a later
  // factorisation redoes only the columns whose entries changed and those
  // that take a changed column (the others come out the same).
  template <typename T>
  std::vector<T>& Last_Values();
  std::vector<double> Real_Last_;
  std::vector<std::complex<double>> Cplx_Last_;
  std::vector<char> Changed_;  // workspace: per step, its column changed
  bool Ready_ = false;
  int N_ = 0;
  std::vector<int> Ap_, Ai_;  // column pointers and sorted rows
  std::vector<int> Q_;        // column order
  Factors<double> Real_;
  Factors<std::complex<double>> Cplx_;
};

// The last analyses (pattern, order and the last factors) by the entry list
// they were made from, so that a circuit built again with the same topology
// skips the analysis and starts from a numeric refactorisation. Each store
// (analyses, groups, factors) is bounded by a byte budget and by a count (the
// count only bounds the search); the least recently used entries go first,
// and an entry larger than its whole budget is not kept.
class Pattern_Cache {
 public:
  struct Budgets {
    std::size_t Analyses = std::size_t{12} << 20;
    std::size_t Groups = std::size_t{2} << 20;
    std::size_t Factors = std::size_t{24} << 20;  // real and complex together
  };
  Pattern_Cache() : Pattern_Cache(Budgets{}) {}
  explicit Pattern_Cache(Budgets B) : Budget_(B) {}
  // Sets Lu up for (N, Entries), from the cache or afresh.
  void Analyse(Sparse_Lu& Lu, int N, const std::vector<std::pair<int, int>>& Entries);
  // Keeps Lu's factors with the analysis last handed out (once they exist).
  void Keep(const Sparse_Lu& Lu);

  // Factors of linear systems. A group is one exact description of a
  // circuit's matrix apart from the step (its elements and their values);
  // within a group the factors are kept by analysis mode and step, so that a
  // circuit built again alike, or a step met again, costs only the
  // substitutions. Group ids stay unique; an evicted group is found no more.
  // Mode 0 is DC, 1 a transient step of Dt seconds, 2 AC at Dt hertz.
  uint64_t Group(const std::vector<uint64_t>& Desc);
  template <typename T>
  Sparse_Lu::Factors<T>* Find_Factors(uint64_t Group, int Mode, double Dt);
  template <typename T>
  void Keep_Factors(uint64_t Group, int Mode, double Dt, const Sparse_Lu::Factors<T>& F);

  // Bytes kept in each store, and how often a look-up found its entry.
  std::size_t Analysis_Bytes() const { return Analysis_Bytes_; }
  std::size_t Group_Bytes() const { return Group_Bytes_; }
  std::size_t Factor_Bytes() const { return Factor_Bytes_; }
  long Analysis_Hits() const { return Analysis_Hits_; }
  long Factor_Hits() const { return Factor_Hits_; }

 private:
  struct Entry {
    int N = 0;
    std::vector<std::pair<int, int>> Entries;
    Sparse_Lu Lu;
    uint64_t Used = 0;
    std::size_t Bytes = 0;
    uint64_t Hash = 0;  // of N and the entry list, to pass over other lists at once
  };
  struct Group_Entry {
    uint64_t Id = 0, Hash = 0, Used = 0;
    std::vector<uint64_t> Desc;
    std::size_t Bytes = 0;
  };
  struct Factor_Key {
    uint64_t Group;
    int Mode;
    double Dt;
    bool operator==(const Factor_Key& O) const { return Group == O.Group && Mode == O.Mode && Dt == O.Dt; }
  };
  struct Key_Hash {
    std::size_t operator()(const Factor_Key& K) const;
  };
  template <typename T>
  struct Factor_Store {
    struct Item {
      Factor_Key Key{0, 0, 0.0};
      uint64_t Used = 0;
      std::size_t Bytes = 0;
      Sparse_Lu::Factors<T> F;
    };
    std::vector<Item> Items;
    std::unordered_map<Factor_Key, std::size_t, Key_Hash> Index;
  };
  template <typename T>
  Factor_Store<T>& Store();
  void Free_Factors(std::size_t Need);
  Budgets Budget_;
  std::size_t Analysis_Bytes_ = 0, Group_Bytes_ = 0, Factor_Bytes_ = 0;
  long Analysis_Hits_ = 0, Factor_Hits_ = 0;
  std::vector<Entry> Entries_;
  uint64_t Clock_ = 0;
  int Last_ = -1;
  std::vector<Group_Entry> Groups_;
  Factor_Store<double> Real_Store_;
  Factor_Store<std::complex<double>> Complex_Store_;
  uint64_t Next_Group_ = 1;
};

}  // namespace sim
