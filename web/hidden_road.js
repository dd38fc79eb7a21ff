// The hidden road: one of the roads, picked at random, run under no name.
// Until its end nothing on the page names it, counts its steps or lets its
// address say it; at its end the learner says which road it was, and the
// page scores the answer and names the road.
export const hidden_value = 'hidden';
export const hidden_name = 'a hidden road';

// The address holds the road's index as an opaque token: with a random salt,
// times an odd number, which has an inverse modulo 2^32.
const mix = 0x2c1b3c6d;
let unmix = mix;
for (let i = 0; i < 5; ++i) {
    unmix = Math.imul(unmix, 2 - Math.imul(mix, unmix));
}
export const token_of = (index) => (Math.imul((Math.floor(Math.random() * 0x800000) << 8) | index, mix) >>> 0).toString(36);
export const index_of = (token) => (/^[0-9a-z]{1,7}$/.test(token) ? Math.imul(parseInt(token, 36), unmix) & 0xff : -1);

const element = (id) => document.getElementById(id);

// The menu of the road kinds and their roads, as the Road menu has them, none chosen.
function fill_guess(view, guess) {
    const none = new Option('choose a road', '');
    guess.replaceChildren(none, ...[...view.road_choice.children].map((node) => node.cloneNode(true)));
    guess.querySelector(`option[value="${hidden_value}"]`)?.remove();
    guess.value = '';
}

export function install_hidden_road(view) {
    const form = element('hidden-end');
    const guess = element('hidden-guess');
    const said = element('hidden-said');
    view.on('roads', () => fill_guess(view, guess));
    view.on('run', () => {
        form.hidden = true;
        said.textContent = '';
    });
    view.on('step', (index) => {
        const at_end = view.ran().hidden && index === view.steps().length - 1;
        if (at_end && form.hidden) {
            guess.value = '';
            said.textContent = 'The end of the hidden road: which road was it?';
        }
        form.hidden = !at_end;
    });
    form.addEventListener('submit', (event) => {
        event.preventDefault();
        if (guess.value === '') {
            said.textContent = 'Choose a road first.';
            return;
        }
        const roads = view.roads();
        const given = roads[Number(guess.value)];
        view.reveal_road();
        const road = roads.find((r) => r.name === view.ran().name);
        const score = given === road ? 2 : given.group === road.group ? 1 : 0;
        const verdict = ['Not this time', 'The kind is right, the step not', 'Right'][score];
        const yours = score === 2 ? '' : `; you said ${given.name}`;
        said.textContent = `${verdict}, ${score} of 2: it was ${road.name}${yours}.`;
    });
}
