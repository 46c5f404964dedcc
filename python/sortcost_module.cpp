// SPDX-License-Identifier: MIT
// The extension behind the Python package `sortcost`: the library's costs,
// one input at a time or many on several threads, its reader, and a
// corpus's scores computed on several threads.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pool.h"
#include "scoring.h"
#include "sortcost/costs.h"
#include "upper_bound.h"

namespace py = pybind11;

namespace {

// Below this many bytes a cost takes less time than handing the GIL back
// and forth; from it on, other Python threads run while it is computed.
constexpr Py_ssize_t release_gil_from = 4096;

// The bytes of any object with the buffer protocol, in memory order; a view
// that is not contiguous is refused (BufferError) rather than guessed at.
struct byte_view {
    Py_buffer view{};
    explicit byte_view(py::handle obj) {
        // PyBUF_SIMPLE asks for one contiguous run of bytes, so an exporter that cannot give one
        // sets an error, which is rethrown here. The constructor then throws, so the destructor
        // never runs and no buffer that was never acquired is released.
        if (PyObject_GetBuffer(obj.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    }
    ~byte_view() { PyBuffer_Release(&view); }
    // Copying is refused because two copies would each release the same buffer in their
    // destructors.
    byte_view(const byte_view&) = delete;
    byte_view& operator=(const byte_view&) = delete;
};

// The cost function is a template argument, so each instantiation is a separate plain function
// that pybind11 can bind under its own name.
template <std::uint64_t (*Cost)(const void*, std::size_t)>
std::uint64_t cost_of(py::handle buf) {
    byte_view b(buf);
    const auto size = static_cast<std::size_t>(b.view.len);
    std::uint64_t cost;
    // The threshold is tested on the signed length: a 4096-byte buffer releases the GIL and a
    // 4095-byte one does not.
    if (b.view.len >= release_gil_from) {
        // The exporter keeps the bytes where they are while the view lives.
        py::gil_scoped_release unlocked;
        // `b` outlives this scope, so the view stays held for the whole computation.
        cost = Cost(b.view.buf, size);
    } else {
        cost = Cost(b.view.buf, size);
    }
    // No input costs 0: the library had no memory for its copy.
    if (cost == 0) {
        // PyErr_NoMemory sets MemoryError, and error_already_set carries it back to Python.
        PyErr_NoMemory();
        throw py::error_already_set();
    }
    return cost;
}

// A path as the file system takes it: str, bytes or os.PathLike.
std::string fs_path(py::handle obj) {
    PyObject* encoded = nullptr;
    // On success `encoded` is a new bytes reference. reinterpret_steal takes it over, so it is
    // released when `b` goes out of scope.
    if (!PyUnicode_FSConverter(obj.ptr(), &encoded)) throw py::error_already_set();
    py::bytes b = py::reinterpret_steal<py::bytes>(encoded);
    return std::string(b);
}

py::str fs_name(const std::string& path) {
    // This decodes with the file-system encoding, the reverse of fs_path. Paths read from disk
    // therefore come back to Python as str in the form the os module uses.
    PyObject* s = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

// OSError(errno, "STEP: REASON", path): the subclass Python picks for the
// error number (FileNotFoundError, ...), and the step the read failed at.
[[noreturn]] void raise_os_error(int err, const std::string& message, py::handle path) {
    // Built as OSError(err, message, path), the OSError constructor returns the subclass for that
    // errno, such as FileNotFoundError for ENOENT. If the call itself fails, its own error is left
    // set and that is what gets thrown.
    PyObject* e = PyObject_CallFunction(PyExc_OSError, "isO", err, message.c_str(), path.ptr());
    if (e) {
        // The instance's own type is raised, so Python sees the subclass rather than plain
        // OSError.
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(e)), e);
        Py_DECREF(e);
    }
    throw py::error_already_set();
}

// `step` names the read step that failed. An `err` of 0 means no error number was set.
std::string describe(const char* step, int err) {
    // A read of fewer bytes than the file's size sets no error number.
    return std::string(step) + ": " + (err ? std::strerror(err) : short_read);
}

py::bytes read_input(py::handle path) {
    const std::string p = fs_path(path);
    // On success `data` holds the file's bytes and must be released with std::free, as below.
    unsigned char* data = nullptr;
    const char* step = nullptr;
    std::int64_t size;
    int err;
    {
        py::gil_scoped_release unlocked;
        size = sortcost_read_input(p.c_str(), &data, &step);
        // errno is captured straight after the read and before the GIL is taken back, so nothing
        // else can overwrite it first.
        err = errno;
    }
    // A negative size means the read failed at `step` with error number `err`.
    if (size < 0) raise_os_error(err, describe(step, err), path);
    // The bytes are copied into a Python object, and only then is the library's buffer freed.
    py::bytes out(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    std::free(data);
    return out;
}

const sortcost::program_info& program_named(py::handle name) {
    // The type is checked first so that a non-str gets TypeError naming the choices, not a cast
    // error.
    if (!PyUnicode_Check(name.ptr())) throw py::type_error("the program is a name: isort_words, qsort_words or qsort_bytes");
    const std::string n = py::cast<std::string>(name);
    const sortcost::program_info* p = sortcost::find_program(n.c_str());
    // find_program answers null for an unknown name, which becomes ValueError.
    if (!p) throw py::value_error("no such program: " + n);
    return *p;
}

py::dict upper_bound(py::handle program, std::uint64_t n) {
    const sortcost::program_info& p = program_named(program);
    // The bound's table grows with n, so n is held to 1..max_input_elements before any work
    // starts.
    if (n < 1 || n > sortcost::max_input_elements)
        throw py::value_error("n must be a whole number from 1 to " + std::to_string(sortcost::max_input_elements));
    sortcost::cost_bound b;
    {
        py::gil_scoped_release unlocked;
        b = sortcost::upper_bound(p, n);
    }
    py::dict out;
    out["bound"] = b.bound;
    out["exact"] = b.exact;
    out["how"] = b.how;
    return out;
}

unsigned thread_count(py::handle threads, const char* what) {
    // None means one thread per available core.
    if (threads.is_none()) return available_cores();
    // py::cast raises for a non-integer. The range check below then refuses 0, negatives and
    // anything above max_workers.
    const long t = py::cast<long>(threads);
    if (t < 1 || t > max_workers)
        throw py::value_error(std::string(what) + " must be a whole number from 1 to " + std::to_string(max_workers));
    return static_cast<unsigned>(t);
}

// The costs of many inputs: a 2-D C-contiguous array of uint8, one input a
// row, or any sequence of buffers. All are held while the workers cost them
// with the GIL released, in runs taken in turn.
py::array_t<std::uint64_t> costs(py::handle program, py::handle inputs, py::handle threads) {
    const sortcost::program_info& p = program_named(program);
    const unsigned workers = thread_count(threads, "threads");
    // Each item only points at bytes, and the byte_views below keep those bytes alive.
    struct input {
        const void* data;
        std::size_t size;
    };
    std::vector<input> items;
    // The views are held through unique_ptr because byte_view can be neither copied nor moved, so
    // the vector can grow without touching a held buffer.
    std::vector<std::unique_ptr<byte_view>> views;
    if (py::isinstance<py::array>(inputs)) {
        const py::array a = py::reinterpret_borrow<py::array>(inputs);
        // These checks make rows lie back to back. For example, with width 8, row 2 starts at base
        // + 16.
        if (a.ndim() != 2 || !a.dtype().is(py::dtype::of<std::uint8_t>()) ||
            !(a.flags() & py::array::c_style))
            throw py::value_error("an array of inputs is 2-D, of uint8, C-contiguous: one input a row");
        // A single view holds the whole array, and every row's pointer points into it.
        views.push_back(std::make_unique<byte_view>(inputs));
        const auto rows = static_cast<std::size_t>(a.shape(0)), width = static_cast<std::size_t>(a.shape(1));
        const auto* base = static_cast<const unsigned char*>(views.back()->view.buf);
        for (std::size_t r = 0; r < rows; ++r) items.push_back({base + r * width, width});
    } else {
        for (py::handle obj : inputs) {
            // Any element without the buffer protocol makes PyObject_GetBuffer fail, and the call
            // ends before any cost is computed.
            views.push_back(std::make_unique<byte_view>(obj));
            items.push_back({views.back()->view.buf, static_cast<std::size_t>(views.back()->view.len)});
        }
    }
    // The output array is allocated while the GIL is still held, since creating a Python object
    // needs it.
    py::array_t<std::uint64_t> out(static_cast<py::ssize_t>(items.size()));
    std::uint64_t* result = out.mutable_data();
    {
        py::gil_scoped_release unlocked;
        for_each_run(items.size(), workers, 64, [&](unsigned, std::size_t first, std::size_t last) {
            // Each call writes only result[first..last) and touches no Python object, which the
            // released GIL requires.
            for (std::size_t i = first; i < last; ++i) result[i] = p.cost(items[i].data, items[i].size);
        });
    }
    // The check runs after the GIL is back, because setting a Python error needs it. The first
    // zero fails the whole call and the other costs are discarded.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (result[i] == 0) {
            PyErr_NoMemory();  // no input costs 0: the library had no memory for a copy
            throw py::error_already_set();
        }
    return out;
}

py::list score(py::handle paths, py::handle programs, py::handle jobs, bool hidden) {
    // One path, or an iterable of them.
    std::vector<std::string> roots;
    // A str, bytes or os.PathLike is taken as one path, so a single str is not iterated character
    // by character.
    if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()) || PyObject_HasAttrString(paths.ptr(), "__fspath__"))
        roots.push_back(fs_path(paths));
    else
        for (py::handle p : paths) roots.push_back(fs_path(p));

    std::vector<std::size_t> columns;
    if (programs.is_none()) {
        for (std::size_t i = 0; i < sortcost::program_count; ++i) columns.push_back(i);
    } else {
        // Duplicate names are dropped and first appearance is kept. For example, qsort_bytes,
        // isort_words, qsort_bytes gives two columns in that order.
        for (py::handle name : programs) {
            const std::size_t index = sortcost::program_index(program_named(name));
            bool listed = false;
            for (std::size_t c : columns) listed = listed || c == index;
            if (!listed) columns.push_back(index);
        }
    }
    const unsigned threads = thread_count(jobs, "jobs");

    std::vector<corpus_entry> entries;
    std::vector<score_row> rows;
    {
        py::gil_scoped_release unlocked;
        // Listing the roots touches the file system, so it runs with the GIL released.
        entries = list_corpus(roots, hidden);
    }
    // A root that could not be listed raises OSError with its errno before any file is scored.
    for (const corpus_entry& e : entries)
        if (e.unlisted) raise_os_error(e.unlisted, std::strerror(e.unlisted), fs_name(e.path));
    {
        py::gil_scoped_release unlocked;
        // The callback only copies rows into a C++ vector; Python objects are built from them once
        // the GIL is back.
        score_corpus(entries, columns, threads, worker_kind::threads,
                     [&](const corpus_entry&, const score_row* r) { rows.push_back(*r); });
    }

    py::list out;
    for (const score_row& r : rows) {
        py::dict row;
        row["path"] = fs_name(r.path);
        // An unreadable file reports bytes as None instead of a count.
        row["bytes"] = r.readable ? py::object(py::int_(r.bytes)) : py::object(py::none());
        // Costs are indexed by program index, so only the chosen programs appear, under their
        // names.
        for (std::size_t c : columns) row[sortcost::programs[c].name] = py::int_(r.costs[c]);
        // The error key appears only for rows where a read step failed.
        if (!r.failed_step.empty()) row["error"] = read_error(r);
        out.append(row);
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(_sortcost, m) {
    m.doc() =
        "The cost each sortcost benchmark program reports for an input, computed in\n"
        "this process: exactly the number the program prints as \"[COST] N\" for a\n"
        "file holding the same bytes. Safe to call from any number of threads.";
    m.attr("__version__") = sortcost_version();
    // The tuple of names and the dict of element sizes follow the order of sortcost::programs.
    py::tuple names(sortcost::program_count);
    py::dict sizes;
    for (std::size_t i = 0; i < sortcost::program_count; ++i) {
        names[i] = sortcost::programs[i].name;
        sizes[sortcost::programs[i].name] = sortcost::programs[i].element_size;
    }
    m.attr("programs") = names;
    m.attr("element_sizes") = sizes;  // bytes per element, by program
    // Each cost function gets its own cost_of instantiation, sharing the buffer handling, GIL
    // release and zero check.
    m.def("qsort_words_cost", &cost_of<sortcost_qsort_words_cost>, py::arg("buf"),
          "The cost qsort_words reports for a file holding buf's bytes (any object\n"
          "with the buffer protocol: bytes, bytearray, memoryview, a contiguous\n"
          "NumPy array). An empty buffer costs 2, as an empty file does.");
    m.def("qsort_bytes_cost", &cost_of<sortcost_qsort_bytes_cost>, py::arg("buf"),
          "The cost qsort_bytes reports for a file holding buf's bytes.");
    m.def("isort_words_cost", &cost_of<sortcost_isort_words_cost>, py::arg("buf"),
          "The cost isort_words reports for a file holding buf's bytes.");
    m.def("costs", &costs, py::arg("program"), py::arg("inputs"), py::arg("threads") = py::none(),
          "The costs program (a name: isort_words, qsort_words or qsort_bytes)\n"
          "reports for many inputs, as a NumPy array of uint64 in their order:\n"
          "inputs is a 2-D C-contiguous uint8 array (one input a row) or any\n"
          "sequence of buffers. Computed on `threads` threads (default: the\n"
          "cores available) while other Python threads run; each cost is the\n"
          "one-input call's.");
    m.def("upper_bound", &upper_bound, py::arg("program"), py::arg("n"),
          "A proven upper bound on the cost of every input of n elements (1 to\n"
          "16384) for program, as sortcost-ceiling bound prints it: a dict of\n"
          "bound, exact (true where a closed form makes it the maximum) and how.");
    m.def("read_input", &read_input, py::arg("path"),
          "The bytes of the file at path, read as the programs read their input.\n"
          "Raises OSError naming the failed step (\"open_file: ...\", \"fread: ...\")\n"
          "where the programs would fail and report a cost of 2.");
    m.def("score", &score, py::arg("paths"), py::arg("programs") = py::none(), py::arg("jobs") = py::none(),
          py::arg("hidden") = false,
          "The rows sortcost-score prints for paths (a path or a list of them;\n"
          "a directory stands for every file below it, in sorted order), as dicts:\n"
          "path, bytes (None if unreadable), one cost per program, and error for a\n"
          "file that cannot be read. Names beginning with '.' inside a directory\n"
          "are passed over unless hidden is true. Scored on `jobs` threads (default: the cores\n"
          "available); the rows are the same for any number. Raises OSError for a\n"
          "directory that cannot be listed, ValueError for an unknown program.");
}
