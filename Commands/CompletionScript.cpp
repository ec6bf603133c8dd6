#include "Commands/CompletionScript.h"

#include "Commands/ShellText.h"
#include "VeltrixKit/Core/Text.h"

#include <sstream>
#include <vector>

namespace veltrix {
namespace {

struct Word {
    std::string text;  // "run", "-p", "--project"
    std::string description;
    bool takesValue = false;  // an option followed by its value
    bool isCommand = false;
};

// One parser node: its path ("veltrix/state/save") and what may follow it.
struct Node {
    std::string path;
    std::vector<Word> words;
};

void collect(const CLI::App& app, const std::string& path, std::vector<Node>& nodes) {
    Node node{path, {}};
    std::vector<const CLI::App*> children = app.get_subcommands([](const CLI::App*) { return true; });
    for (const CLI::App* child : children)
        node.words.push_back({child->get_name(), child->get_description(), false, true});
    for (const CLI::Option* option : app.get_options([](const CLI::Option* o) { return o->nonpositional(); })) {
        bool takesValue = option->get_expected_max() > 0;
        for (const std::string& name : option->get_snames())
            node.words.push_back({"-" + name, option->get_description(), takesValue, false});
        for (const std::string& name : option->get_lnames())
            node.words.push_back({"--" + name, option->get_description(), takesValue, false});
    }
    nodes.push_back(std::move(node));
    for (const CLI::App* child : children) collect(*child, path + "/" + child->get_name(), nodes);
}

std::vector<Node> walk(const CLI::App& root) {
    std::vector<Node> nodes;
    collect(root, root.get_name(), nodes);
    return nodes;
}

// The case patterns shared by bash and zsh: "veltrix/run" for every command
// below the root, and "veltrix/run --project" for every option with a value.
std::string patterns(const std::vector<Node>& nodes, bool Word::*selected, char separator) {
    std::string list;
    for (const Node& node : nodes)
        for (const Word& word : node.words)
            if (word.*selected) list += (list.empty() ? "" : "|") + ("\"" + node.path + separator + word.text + "\"");
    return list.empty() ? "\"\"" : list;
}

std::string commandPatterns(const std::vector<Node>& nodes) { return patterns(nodes, &Word::isCommand, '/'); }
std::string valuePatterns(const std::vector<Node>& nodes) { return patterns(nodes, &Word::takesValue, ' '); }

// Single-quoted for fish, where \ and ' take a backslash.
std::string fishellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

// The part bash and zsh share: a function telling which options take a value,
// and the start of the completion function, which walks the words typed so
// far to the command they name (skipping option values) and leaves
// "$cmdpath" set. `words` is the shell's array of typed words, `first` the
// index of the word after the tool's name, `current` the index being typed.
void shWalk(std::ostringstream& s, const std::string& name, const std::vector<Node>& nodes, const char* words,
            int first, const char* current) {
    s << "_" << name << "_takes_value() {\n"
      << "    case \"$1 $2\" in\n"
      << "        (" << valuePatterns(nodes) << ") return 0 ;;\n"
      << "    esac\n"
      << "    return 1\n"
      << "}\n\n"
      << "_" << name << "() {\n"
      << "    local cmdpath=" << name << " word i\n"
      << "    for ((i = " << first << "; i < " << current << "; i++)); do\n"
      << "        word=\"${" << words << "[i]}\"\n"
      << "        if _" << name << "_takes_value \"$cmdpath\" \"$word\"; then\n"
      << "            ((i++))\n"
      << "            continue\n"
      << "        fi\n"
      << "        case \"$cmdpath/$word\" in\n"
      << "            (" << commandPatterns(nodes) << ") cmdpath=\"$cmdpath/$word\" ;;\n"
      << "        esac\n"
      << "    done\n"
      << "    if ((" << current << " > " << first << ")) && _" << name << "_takes_value \"$cmdpath\" \"${" << words
      << "[" << current << "-1]}\"; then\n";
}

std::string bash(const CLI::App& root) {
    std::vector<Node> nodes = walk(root);
    const std::string name = root.get_name();
    std::ostringstream s;
    s << "# bash completion for " << name << "\n";
    shWalk(s, name, nodes, "COMP_WORDS", 1, "COMP_CWORD");
    s << "        COMPREPLY=()\n"
      << "        return\n"
      << "    fi\n"
      << "    local offered=\"\"\n"
      << "    case \"$cmdpath\" in\n";
    for (const Node& node : nodes) {
        const std::string offered = text::joined(node.words, " ", [](const Word& word) { return word.text; });
        s << "        (\"" << node.path << "\") offered=\"" << offered << "\" ;;\n";
    }
    s << "    esac\n"
      << "    COMPREPLY=($(compgen -W \"$offered\" -- \"${COMP_WORDS[COMP_CWORD]}\"))\n"
      << "}\n\n"
      << "complete -o default -F _" << name << " " << name << " lumeno\n";
    return s.str();
}

std::string zsh(const CLI::App& root) {
    std::vector<Node> nodes = walk(root);
    const std::string name = root.get_name();
    std::ostringstream s;
    s << "#compdef " << name << " lumeno\n"
      << "# zsh completion for " << name << "\n";
    shWalk(s, name, nodes, "words", 2, "CURRENT");
    s << "        _files\n"
      << "        return\n"
      << "    fi\n"
      << "    local -a entries\n"
      << "    case \"$cmdpath\" in\n";
    for (const Node& node : nodes) {
        s << "        (\"" << node.path << "\") entries=(";
        for (const Word& word : node.words) s << " " << shellQuoted(word.text + ":" + word.description);
        s << " ) ;;\n";
    }
    s << "    esac\n"
      << "    _describe -t commands '" << name << "' entries\n"
      << "}\n\n"
      << "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n"
      << "    _" << name << " \"$@\"\n"
      << "else\n"
      << "    compdef _" << name << " " << name << " lumeno\n"
      << "fi\n";
    return s.str();
}

std::string fish(const CLI::App& root) {
    std::vector<Node> nodes = walk(root);
    const std::string name = root.get_name();
    std::ostringstream s;
    s << "# fish completion for " << name << "\n"
      << "function __" << name << "_takes_value\n"
      << "    switch \"$argv[1] $argv[2]\"\n"
      << "        case";
    for (const Node& node : nodes)
        for (const Word& word : node.words)
            if (word.takesValue) s << " " << fishellQuoted(node.path + " " + word.text);
    s << "\n"
      << "            return 0\n"
      << "    end\n"
      << "    return 1\n"
      << "end\n\n"
      << "function __" << name << "_path\n"
      << "    set -l path " << name << "\n"
      << "    set -l skip 0\n"
      << "    for word in (commandline -opc)[2..-1]\n"
      << "        if test $skip -eq 1\n"
      << "            set skip 0\n"
      << "        else if __" << name << "_takes_value $path $word\n"
      << "            set skip 1\n"
      << "        else if contains -- $path/$word";
    for (const Node& node : nodes)
        for (const Word& word : node.words)
            if (word.isCommand) s << " " << node.path << "/" << word.text;
    s << "\n"
      << "            set path $path/$word\n"
      << "        end\n"
      << "    end\n"
      << "    echo $path\n"
      << "end\n\n"
      << "complete -c " << name << " -f\n";
    for (const Node& node : nodes) {
        std::string condition = fishellQuoted("test (__" + name + "_path) = " + node.path);
        for (const Word& word : node.words) {
            s << "complete -c " << name << " -n " << condition;
            if (word.isCommand)
                s << " -a " << word.text;
            else if (word.text.rfind("--", 0) == 0)
                s << " -l " << word.text.substr(2);
            else
                s << " -s " << word.text.substr(1);
            if (word.takesValue) s << " -r -F";
            if (!word.description.empty()) s << " -d " << fishellQuoted(word.description);
            s << "\n";
        }
    }
    s << "complete -c lumeno -w " << name << "\n";
    return s.str();
}

}  // namespace

std::string completionScript(const CLI::App& root, std::string_view shell) {
    if (shell == "bash") return bash(root);
    if (shell == "zsh") return zsh(root);
    if (shell == "fish") return fish(root);
    return {};
}

}  // namespace veltrix
