/*
 * Runs a compiled script as a stack of small tasks, so that it can stop at nearly any point and go
 * on in a later frame. Update steps the top task; a task that needs a value pushes another and
 * reads the answer from the runner's one result register when it is stepped again. Bind comes
 * first, then Start pushes the entry function's task, and Update is called once a frame. Natives
 * that are not done wait in a list beside the stack and are asked again each frame. Finished tasks
 * are kept as spares and set up afresh.
 */
#include "script/script_runner.h"

#include <cmath>
#include <cstdio>

#include "core/error_box.h"
#include "core/key_file.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// The text table of the expression errors (rows 0-2 for codes 1-3).
constexpr int kExprErrorTable = 11;
// The longest value of an expression as its text (a double printed in full).
constexpr size_t kNumberRoom = 352;

// The last serial handed out; the first runner that asks for one gets 1.
uint32_t g_nextSerial = 0;

bool IsTrue(double v) {
    return v != 0.0;  // NaN counts as true
}

// A double truncated toward zero as an index; false when it is no number or
// beyond any index.
bool TruncIndex(double v, int64_t* out) {
    // The bound lies just below 2^53, so the cast is exact, and adding a 32-bit variable number to
    // the result cannot overflow. 2.7 gives 2 and -0.9 gives 0. On failure *out is left alone.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return false;
    *out = int64_t(std::trunc(v));
    return true;
}

// Null for a block number past the end, which the callers treat as an empty block.
const ScriptBlock* BlockOf(const CScript* script, uint32_t block) {
    return script && block < script->Data().blocks.size() ? &script->Data().blocks[block] : nullptr;
}

// ---- The tasks ----

// A task of type T for the arguments: a finished one of its kind set up
// afresh when the runner keeps one, else a new one. A script makes and ends
// tasks at every statement; reusing them spares the allocations.
template <class T, class... Args>
std::unique_ptr<CScriptTask> MakeTask(CScriptRunner& r, Args&&... args) {
    // The cast below is right only while each task class has a kind of its own. Reset must set
    // every field that a step reads, or a reused task starts with the state of its last use.
    std::unique_ptr<CScriptTask> task = r.TakeSpare(T::kKind);
    if (!task) return std::make_unique<T>(r, args...);
    static_cast<T&>(*task).Reset(args...);
    return task;
}

// Pushes one statement at a time and stays below it on the stack, so the next step comes only once
// that statement has ended.
class BlockTask : public CScriptTask {
public:
    static constexpr uint8_t kKind = SCRIPT_TASK_BLOCK;
    BlockTask(CScriptRunner& r, uint32_t block) : CScriptTask(kKind, r) { Reset(block); }
    void Reset(uint32_t block) {
        m_first = true;
        m_block = block;
        m_next = 0;
    }
    int Step() override;

private:
    uint32_t m_block = 0;
    size_t m_next = 0;
};

// Marks a function's frame: it stays under the body until the body ends, and a return unwinds to
// it. The register is cleared first, so an empty function answers 0 and not the value of its last
// argument. The function number must be valid already, as it is not checked here.
class FunctionTask : public CScriptTask {
public:
    static constexpr uint8_t kKind = SCRIPT_TASK_FUNCTION;
    FunctionTask(CScriptRunner& r, uint32_t function) : CScriptTask(kKind, r) { Reset(function); }
    void Reset(uint32_t function) {
        m_first = true;
        m_function = function;
    }
    int Step() override {
        if (!m_first) return SCRIPT_STEP_DONE;
        m_first = false;
        m_runner.SetResult(0.0);
        const ScriptFunction& f = m_runner.GetScript()->Data().functions[m_function];
        if (!BlockOf(m_runner.GetScript(), f.body)) return SCRIPT_STEP_DONE;
        m_runner.Push(MakeTask<BlockTask>(m_runner, f.body));
        return SCRIPT_STEP_AGAIN;
    }

private:
    uint32_t m_function = 0;
};

// Works out one value per item, in order, then evaluates the whole. A pending flag says that the
// nested task for the current item was pushed, so on the next step the register holds its answer.
// Only the item at m_next can be waiting, hence one flag for each sort is enough.
class ExpressionTask : public CScriptTask {
public:
    static constexpr uint8_t kKind = SCRIPT_TASK_EXPRESSION;
    ExpressionTask(CScriptRunner& r, const CScriptExpr& expr) : CScriptTask(kKind, r) { Reset(expr); }
    void Reset(const CScriptExpr& expr) {
        m_first = true;
        m_expr = &expr;
        m_next = 0;
        m_slots.assign(expr.m_items.size(), 0.0);  // keeps the room of an earlier expression
        m_groupPending = m_callPending = m_indexPending = false;
    }
    int Step() override;

private:
    int Evaluate();

    const CScriptExpr* m_expr = nullptr;
    size_t m_next = 0;
    std::vector<double> m_slots;
    bool m_groupPending = false, m_callPending = false, m_indexPending = false;
};

class CallTask;

// Evaluates a call's arguments from left to right and hands them over in one go. The pointer to
// the call holds because the call's task lies below this one and outlives it on the stack.
class ArgumentsTask : public CScriptTask {
public:
    static constexpr uint8_t kKind = SCRIPT_TASK_ARGUMENTS;
    ArgumentsTask(CScriptRunner& r, CallTask& call, const std::vector<CScriptExpr>& args)
        : CScriptTask(kKind, r) {
        Reset(call, args);
    }
    void Reset(CallTask& call, const std::vector<CScriptExpr>& args) {
        m_first = true;
        m_call = &call;
        m_args = &args;
        m_next = 0;
        m_values.clear();
    }
    int Step() override;

private:
    CallTask* m_call = nullptr;  // the call below this task on the stack
    const std::vector<CScriptExpr>* m_args = nullptr;
    size_t m_next = 0;
    std::vector<double> m_values;
};

// Stage 0 asks for the arguments, stage 1 makes the call with them, and stage 2 waits for a script
// function's frame to end. The answer stays in the register for the expression that made the call.
class CallTask : public CScriptTask {
public:
    static constexpr uint8_t kKind = SCRIPT_TASK_CALL;
    CallTask(CScriptRunner& r, const ScriptCall& call) : CScriptTask(kKind, r) { Reset(call); }
    void Reset(const ScriptCall& call) {
        m_first = true;
        m_call = &call;
        m_stage = 0;
        m_args.clear();
    }
    int Step() override;
    // Takes the values and leaves the arguments' task this call's earlier
    // list, emptied, to fill the next time.
    void TakeArguments(std::vector<double>& values) {
        m_args.swap(values);
        values.clear();
    }

private:
    const ScriptCall* m_call = nullptr;
    int m_stage = 0;
    std::vector<double> m_args;
};

// The stage tells which expression or block was pushed last. An assignment keeps its index in
// m_offset, because evaluating the value overwrites the register the index came in.
class StatementTask : public CScriptTask {
public:
    static constexpr uint8_t kKind = SCRIPT_TASK_STATEMENT;
    StatementTask(CScriptRunner& r, const ScriptStatement& st) : CScriptTask(kKind, r) { Reset(st); }
    void Reset(const ScriptStatement& st) {
        m_first = true;
        m_st = &st;
        m_stage = 0;
        m_offset = 0;
        m_offsetValid = true;
    }
    int Step() override;

private:
    // Callers may ignore a failed push: it sets the overflow flag, and Update ends the script as
    // soon as the current step returns.
    bool PushExpression(const CScriptExpr& expr) {
        return m_runner.Push(MakeTask<ExpressionTask>(m_runner, expr));
    }
    // The block of an if or a while, pushed; false when there is none.
    bool PushBlock() {
        if (!BlockOf(m_runner.GetScript(), m_st->block)) return false;
        m_runner.Push(MakeTask<BlockTask>(m_runner, m_st->block));
        return true;
    }

    const ScriptStatement* m_st = nullptr;
    int m_stage = 0;
    int64_t m_offset = 0;
    bool m_offsetValid = true;
};

int BlockTask::Step() {
    const ScriptBlock* block = BlockOf(m_runner.GetScript(), m_block);
    if (!block || m_next >= block->statements.size()) return SCRIPT_STEP_DONE;
    // The position moves on before the statement runs, so each statement is pushed once.
    m_runner.Push(MakeTask<StatementTask>(m_runner, block->statements[m_next++]));
    return SCRIPT_STEP_AGAIN;
}

int StatementTask::Step() {
    switch (m_st->op) {
        case SCRIPT_OP_IF:
            if (m_stage == 0) {
                m_stage = 1;
                PushExpression(m_st->expr);
                return SCRIPT_STEP_AGAIN;
            }
            // Stage 2 is reached again when the block has ended and falls through to done, without
            // reading the register, which by then holds whatever the block left in it.
            if (m_stage == 1 && IsTrue(m_runner.GetResult())) {
                m_stage = 2;
                if (PushBlock()) return SCRIPT_STEP_AGAIN;
            }
            return SCRIPT_STEP_DONE;
        case SCRIPT_OP_RETURN:
            if (m_stage == 0) {
                m_stage = 1;
                PushExpression(m_st->expr);
                return SCRIPT_STEP_AGAIN;
            }
            // Unwinding takes this statement off the stack too, so the answer is REMOVED and
            // Update pops nothing more. The returned value is still in the register.
            return m_runner.UnwindToFunction() ? SCRIPT_STEP_REMOVED : SCRIPT_STEP_DONE;
        case SCRIPT_OP_YIELD:
            m_runner.SetYield();
            return SCRIPT_STEP_DONE;
        // Stays on the stack while any native of the runner is pending, and gives up the rest of
        // the frame. Update polls the natives before it steps tasks, so a native that ends this
        // frame lets the script go on in the same frame.
        case SCRIPT_OP_WAIT:
            if (m_runner.PendingCount() == 0) return SCRIPT_STEP_DONE;
            m_runner.SetYield();
            return SCRIPT_STEP_AGAIN;
        case SCRIPT_OP_WHILE:
            // Stage 0 tests the condition; stage 1 runs the block on a true one.
            if (m_stage == 0) {
                m_stage = 1;
                PushExpression(m_st->expr);
                return SCRIPT_STEP_AGAIN;
            }
            if (!IsTrue(m_runner.GetResult())) return SCRIPT_STEP_DONE;
            // Set before the push, so that the condition is evaluated again after the block.
            m_stage = 0;
            PushBlock();  // a missing block is an empty one
            return SCRIPT_STEP_AGAIN;
        case SCRIPT_OP_EXPR:
            if (m_stage == 0) {
                m_stage = 1;
                PushExpression(m_st->expr);
                return SCRIPT_STEP_AGAIN;
            }
            return SCRIPT_STEP_DONE;
        case SCRIPT_OP_ASSIGN:
            if (m_stage == 0 && m_st->indexed) {
                m_stage = 1;
                PushExpression(m_st->index);
                return SCRIPT_STEP_AGAIN;
            }
            // Taken at stage 0 without an index and at stage 1 with one. For variable 10 and an
            // index of 2.7, the offset is 2 and the value goes to variable 12.
            if (m_stage <= 1) {
                if (m_stage == 1) m_offsetValid = TruncIndex(m_runner.GetResult(), &m_offset);
                m_stage = 2;
                PushExpression(m_st->expr);
                return SCRIPT_STEP_AGAIN;
            }
            // With an index that is no number the value expression has still run, with its calls,
            // but nothing is stored. SetVariable refuses a sum outside the variables.
            if (m_offsetValid) m_runner.SetVariable(int64_t(m_st->variable) + m_offset, m_runner.GetResult());
            return SCRIPT_STEP_DONE;
        default:
            return SCRIPT_STEP_DONE;  // op codes 5, 6 and above 8 do nothing
    }
}

// Plain items are handled in the loop; a nested expression or a call leaves it and comes back to
// the same item, since m_next moves only once the slot is filled.
int ExpressionTask::Step() {
    while (m_next < m_expr->m_items.size()) {
        const ScriptItem& item = m_expr->m_items[m_next];
        double& slot = m_slots[m_next];
        switch (item.tag) {
            case SCRIPT_ITEM_NUMBER:
                slot = item.number;
                break;
            case SCRIPT_ITEM_VARIABLE: {
                int64_t offset = 0;
                if (item.indexed) {
                    if (!m_indexPending) {
                        m_indexPending = true;
                        m_runner.Push(MakeTask<ExpressionTask>(m_runner, *item.inner));
                        return SCRIPT_STEP_AGAIN;
                    }
                    m_indexPending = false;
                    // An index that is no number makes the item read as 0, and the expression goes
                    // on.
                    if (!TruncIndex(m_runner.GetResult(), &offset)) {
                        slot = 0.0;
                        break;
                    }
                }
                slot = m_runner.GetVariable(int64_t(item.variable) + offset);
                break;
            }
            case SCRIPT_ITEM_GROUP:
                if (!m_groupPending) {
                    m_groupPending = true;
                    m_runner.Push(MakeTask<ExpressionTask>(m_runner, *item.inner));
                    return SCRIPT_STEP_AGAIN;
                }
                m_groupPending = false;
                slot = m_runner.GetResult();
                break;
            case SCRIPT_ITEM_CALL:
                if (!m_callPending) {
                    m_callPending = true;
                    m_runner.Push(MakeTask<CallTask>(m_runner, *item.call));
                    return SCRIPT_STEP_AGAIN;
                }
                m_callPending = false;
                slot = m_runner.GetResult();
                break;
            default:
                slot = 0.0;  // texts and operators
                break;
        }
        ++m_next;
        // Every item costs a step, so a long expression cannot outrun the frame's budget. m_next
        // has already moved, so a call that was made is not repeated in the next frame.
        if (!m_runner.TakeStep()) return SCRIPT_STEP_AGAIN;  // the next item in the next frame
    }
    return Evaluate();
}

// Joins the operators' texts and the slots into one line for the evaluator. Groups, calls and
// indexes are already plain values, so no brackets are needed: in 2 * (3 + 4) the group's slot is
// 7, and the text holds 2.000000, the operator and 7.000000. A text item counts as 0.000000.
int ExpressionTask::Evaluate() {
    if (m_expr->m_items.empty()) {
        m_runner.SetResult(0.0);
        return SCRIPT_STEP_DONE;
    }
    // The text as the evaluator reads it; once longer than it takes, the
    // rest cannot change its answer. Its room, enough for the longest, is
    // kept from expression to expression.
    thread_local std::string text;
    text.clear();
    text.reserve(MAX_EXPRESSION + kNumberRoom);
    for (size_t i = 0; i < m_expr->m_items.size() && text.size() <= MAX_EXPRESSION; ++i) {
        const uint32_t tag = m_expr->m_items[i].tag;
        if (const char* op = ScriptOperatorText(tag)) {
            text += op;
        } else if (tag >= SCRIPT_ITEM_VARIABLE && tag <= SCRIPT_ITEM_GROUP) {
            char number[kNumberRoom];
            // Six decimals are written, so a third enters as 0.333333. The longest finite double
            // takes 317 characters (sign, 309 digits, point, six decimals), which fits the buffer.
            std::snprintf(number, sizeof number, "%f", m_slots[i]);
            text += number;
        }
    }
    double value = 0.0;
    const uint32_t code = EvaluateExpression(text.c_str(), &value);
    if (code == EXPR_OK) {
        m_runner.SetResult(value);
    } else {
        // An expression that fails counts as 0 and the script runs on.
        m_runner.SetResult(0.0);
        m_runner.ReportExpressionError(code, text);
    }
    return SCRIPT_STEP_DONE;
}

int ArgumentsTask::Step() {
    // Collects the answer of the expression pushed by the step before. With two arguments, the
    // first step only pushes, the second stores value one and pushes again, and the third stores
    // value two and hands both over.
    if (m_next > 0 && m_values.size() < m_next) m_values.push_back(m_runner.GetResult());
    if (m_next >= m_args->size()) {
        m_call->TakeArguments(m_values);
        return SCRIPT_STEP_DONE;
    }
    m_runner.Push(MakeTask<ExpressionTask>(m_runner, (*m_args)[m_next++]));
    return SCRIPT_STEP_AGAIN;
}

int CallTask::Step() {
    if (m_stage == 0) {
        m_stage = 1;
        m_runner.Push(MakeTask<ArgumentsTask>(m_runner, *this, m_call->args));
        return SCRIPT_STEP_AGAIN;
    }
    if (m_stage == 2) return SCRIPT_STEP_DONE;  // the function's frame has ended
    CScript* script = m_runner.GetScript();
    if (m_call->kind == SCRIPT_CALL_NATIVE) {
        // An id with no native registered answers 0, as does a function number past the end below.
        const ScriptNative* native = GetNative(script, m_call->index);
        if (native) {
            m_runner.CallNative(*native, m_args);
        } else {
            m_runner.SetResult(0.0);
        }
        return SCRIPT_STEP_DONE;
    }
    if (m_call->kind != SCRIPT_CALL_FUNCTION || m_call->index >= script->Data().functions.size()) {
        m_runner.SetResult(0.0);
        return SCRIPT_STEP_DONE;
    }
    // Parameters are variables of the whole runner; arguments beyond them are dropped.
    const ScriptFunction& f = script->Data().functions[m_call->index];
    // All arguments were evaluated before the first parameter is set, so a function with
    // parameters a and b called with (b, a) swaps them: 1 and 2 become 2 and 1. A parameter
    // without an argument keeps its earlier value.
    for (size_t i = 0; i < f.params.size() && i < m_args.size(); ++i)
        m_runner.SetVariable(f.params[i], m_args[i]);
    m_args.clear();
    m_stage = 2;
    m_runner.Push(MakeTask<FunctionTask>(m_runner, m_call->index));
    return SCRIPT_STEP_AGAIN;
}

}  // namespace

// ---- The runner ----

CScriptRunner::CScriptRunner(uint32_t serial) {
    // A serial of 0 asks for the next free number. Zero is skipped when the counter wraps, so
    // 4294967295 is followed by 1, and no runner carries 0.
    if (serial == 0) {
        if (++g_nextSerial == 0) ++g_nextSerial;
        serial = g_nextSerial;
    }
    m_serial = serial;
}

CScriptRunner::~CScriptRunner() {
    DropTasks();
}

void CScriptRunner::DropTasks() {
    // From the top down, as the tasks were pushed.
    while (!m_tasks.empty()) {
        Recycle(std::move(m_tasks.back()));
        m_tasks.pop_back();
    }
    RecycleRemoved();
}

// The caller must Reset the task before pushing it, as it still holds its last use's state.
std::unique_ptr<CScriptTask> CScriptRunner::TakeSpare(uint8_t kind) {
    if (kind >= std::size(m_spares) || m_spares[kind].empty()) return nullptr;
    std::unique_ptr<CScriptTask> task = std::move(m_spares[kind].back());
    m_spares[kind].pop_back();
    return task;
}

void CScriptRunner::Recycle(std::unique_ptr<CScriptTask> task) {
    // Never more than the stack held at once, so the spares stay bounded.
    if (task && task->m_kind < std::size(m_spares)) m_spares[task->m_kind].push_back(std::move(task));
}

// Called after a step has returned, or when all tasks are dropped, since a removed task may be the
// one still running its Step.
void CScriptRunner::RecycleRemoved() {
    for (std::unique_ptr<CScriptTask>& task : m_removed) Recycle(std::move(task));
    m_removed.clear();
}

// Variables are zeroed here and not in Start, so starting the same runner again keeps their
// values. Tasks point into the script's data, which the shared pointer keeps alive.
void CScriptRunner::Bind(std::shared_ptr<CScript> script) {
    m_script = std::move(script);
    m_variables.assign(m_script ? m_script->VariableCount() : 0, 0.0);
}

bool CScriptRunner::Start() {
    DropTasks();
    m_overflow = false;
    const int32_t entry = m_script ? m_script->FindEntryFunction() : -1;
    if (entry < 0) {
        // Natives still pending from an earlier start keep the runner running even without an
        // entry function.
        m_running = !m_pending.empty();
        return false;
    }
    m_tasks.push_back(MakeTask<FunctionTask>(*this, uint32_t(entry)));
    m_running = true;
    return true;
}

// Pending natives are forgotten, not finished: they are not asked again.
void CScriptRunner::Halt() {
    DropTasks();
    m_pending.clear();
    m_running = false;
}

void CScriptRunner::SetOwner(CSkillAction* owner) {
    m_pOwner = owner;
    m_hasOwnerChar = owner != nullptr;
    m_ownerCharId = owner ? owner->CasterId() : 0;
    // Once held, a runner stays held, even when the owner is later set to null.
    m_held = m_held || owner;
}

void CScriptRunner::SetOwnerChar(CChar* character) {
    m_pOwner = nullptr;
    m_hasOwnerChar = character != nullptr;
    m_ownerCharId = character ? character->GetCharId() : 0;
    m_held = m_held || character;
}

// Looked up by id at each call instead of keeping a pointer to the character. The flag tells
// having no owner from an owner whose id is 0.
CChar* CScriptRunner::GetOwnerChar() const {
    if (!m_hasOwnerChar || !g_pCharMgr) return nullptr;
    const uint32_t id = m_pOwner ? m_pOwner->CasterId() : m_ownerCharId;
    return g_pCharMgr->GetChar(id);
}

// Outside the variables a read gives 0 and a write is refused, so a script's index needs no check
// by the callers.
double CScriptRunner::GetVariable(int64_t index) const {
    return index >= 0 && uint64_t(index) < m_variables.size() ? m_variables[size_t(index)] : 0.0;
}

bool CScriptRunner::SetVariable(int64_t index, double value) {
    if (index < 0 || uint64_t(index) >= m_variables.size()) return false;
    m_variables[size_t(index)] = value;
    return true;
}

// A refused task goes to the spares, and the flag makes Update halt the script. The stack is not
// cleared here, because the task that is pushing is still in its Step.
bool CScriptRunner::Push(std::unique_ptr<CScriptTask> task) {
    if (m_tasks.size() >= SCRIPT_MAX_TASKS) {
        m_overflow = true;
        Recycle(std::move(task));
        return false;
    }
    m_tasks.push_back(std::move(task));
    return true;
}

// Removes everything down to and including the topmost function task. With Function, Block,
// Statement, Expression, Call, Function, Block, Statement, frame is 6 and three tasks go, which
// leaves the Call on top to pick up the result.
bool CScriptRunner::UnwindToFunction() {
    size_t frame = m_tasks.size();
    while (frame > 0 && m_tasks[frame - 1]->m_kind != SCRIPT_TASK_FUNCTION) --frame;
    if (frame == 0) return false;
    // Kept until the step that asked for it has returned.
    while (m_tasks.size() >= frame) {
        m_removed.push_back(std::move(m_tasks.back()));
        m_tasks.pop_back();
    }
    return true;
}

// Also used for the items of an expression, so tasks and items draw on one budget. An empty budget
// ends the frame through the yield flag.
bool CScriptRunner::TakeStep() {
    if (m_stepsLeft == 0) {
        m_yield = true;
        return false;
    }
    --m_stepsLeft;
    return true;
}

void CScriptRunner::CallNative(const ScriptNative& native, const std::vector<double>& args) {
    bool done = true;
    double result = m_result;  // a native that answers nothing leaves the register as it is
    native(this, uint32_t(args.size()), args.data(), true, &done, &result);
    m_result = result;
    // The script goes on at once with the result of this first call; only a wait statement holds
    // it for the native. The arguments are copied for the later calls. Past the limit the native
    // is not kept and gets no further call.
    if (!done && m_pending.size() < SCRIPT_MAX_PENDING) m_pending.push_back({native, args});
}

void CScriptRunner::ReportExpressionError(uint32_t code, const std::string& text) {
    // Shown once in the runner's life, as Start does not clear the flag. Code 1 takes row 0 of the
    // table.
    if (m_errorShown || code < 1 || code > 3) return;
    m_errorShown = true;
    ReportError("%s", FormatTableText(GetTableText(kExprErrorTable, int(code - 1)), {text}).c_str());
}

// Asks each pending native again with its first arguments, in the order they were called. Results
// go to a scratch value, so a late native cannot disturb the register of an expression in
// progress. After an erase the next call has moved to index i, so i stays.
void CScriptRunner::PollNatives() {
    for (size_t i = 0; i < m_pending.size();) {
        bool done = true;
        double scratch = 0.0;
        PendingCall& call = m_pending[i];
        call.native(this, uint32_t(call.args.size()), call.args.data(), false, &done, &scratch);
        if (done)
            m_pending.erase(m_pending.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

bool CScriptRunner::Update() {
    m_lastSteps = 0;
    if (!m_running) return true;
    PollNatives();
    // The script's tasks have ended, but the runner counts as running until its last native is
    // done.
    if (m_tasks.empty()) {
        m_running = !m_pending.empty();
        return true;
    }
    m_yield = false;
    m_stepsLeft = SCRIPT_STEPS_PER_FRAME;
    for (;;) {
        if (!TakeStep()) break;
        CScriptTask* top = m_tasks.back().get();
        const int answer = top->Step();
        // Must follow the step: a return moves its own task to the removed list, and the task has
        // to stay whole until Step is left.
        RecycleRemoved();
        if (m_overflow) {
            // A script that needs more tasks than a runner holds ends here.
            Halt();
            m_overflow = false;
            break;
        }
        // Popped only if it is still on top, so a task that answers done is never taken for
        // another one.
        if (answer == SCRIPT_STEP_DONE && !m_tasks.empty() && m_tasks.back().get() == top) {
            Recycle(std::move(m_tasks.back()));
            m_tasks.pop_back();
        }
        // The outermost function has ended, by running out or by a return.
        if ((answer == SCRIPT_STEP_DONE || answer == SCRIPT_STEP_REMOVED) && m_tasks.empty()) {
            m_running = !m_pending.empty();
            break;
        }
        if (m_yield) break;
    }
    // Counts expression items as well as task steps.
    m_lastSteps = SCRIPT_STEPS_PER_FRAME - m_stepsLeft;
    return true;
}
